/* runner.c - runs the programs of one case round-robin, as whole processes,
 * and prints what wait4 reports for each run. measure.py does the rest.
 *
 *   runner ROUNDS SEED -- STDOUT_PATH ARGV... [-- STDOUT_PATH ARGV...]...
 *
 * Every round runs each program once, in an order shuffled from SEED. A run's
 * standard output goes into STDOUT_PATH, truncated before the clock starts
 * and again after the run (so that nothing written waits to be written back
 * during the next one), except in the last round, whose output stays for the
 * caller to check. Standard input is /dev/null, standard error the runner's
 * own; every signal has its default disposition and none is blocked.
 *
 * Output, one line a run: ROUND PROGRAM STATUS CPU_US WALL_US MAXRSS_KIB
 * USER_US SYS_US, with STATUS the exit status, or 128 plus the signal that
 * ended the run, and CPU_US the sum of the user and system times.
 *
 * This is a small C program, not a script, because of how Linux counts peak
 * memory: a child started with vfork (as posix_spawn does) takes the peak
 * resident size of its parent's memory at the exec into its own ru_maxrss.
 * Started from a runner of about a megabyte, a program's figure is its own. */
#define _DEFAULT_SOURCE /* wait4 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

#define MAX_PROGRAMS 8

struct program {
  const char* stdout_path;
  char** argv;
};

static unsigned long long rng_state;

/* xorshift64*: enough to shuffle a handful of programs. */
static unsigned long long next_random(void) {
  rng_state ^= rng_state >> 12;
  rng_state ^= rng_state << 25;
  rng_state ^= rng_state >> 27;
  return rng_state * 2685821657736338717ULL;
}

static long long micros(const struct timeval* tv) {
  return (long long)tv->tv_sec * 1000000 + tv->tv_usec;
}

static long long now_micros(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

static int run_once(const struct program* p, int round, int index, int truncate_after,
                    posix_spawnattr_t* attr) {
  int out = open(p->stdout_path, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0) {
    fprintf(stderr, "runner: cannot open %s: %s\n", p->stdout_path, strerror(errno));
    return -1;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_addclose(&actions, out);

  long long start = now_micros();
  pid_t pid;
  int error = posix_spawn(&pid, p->argv[0], &actions, attr, p->argv, environ);
  if (error != 0) {
    fprintf(stderr, "runner: cannot start %s: %s\n", p->argv[0], strerror(error));
    return -1;
  }
  int status;
  struct rusage usage;
  while (wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      fprintf(stderr, "runner: wait4: %s\n", strerror(errno));
      return -1;
    }
  }
  long long wall = now_micros() - start;
  posix_spawn_file_actions_destroy(&actions);
  if (truncate_after && ftruncate(out, 0) != 0) {
    fprintf(stderr, "runner: cannot truncate %s: %s\n", p->stdout_path, strerror(errno));
    return -1;
  }
  close(out);
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  printf("%d %d %d %lld %lld %ld %lld %lld\n", round, index, code,
         micros(&usage.ru_utime) + micros(&usage.ru_stime), wall, usage.ru_maxrss,
         micros(&usage.ru_utime), micros(&usage.ru_stime));
  return 0;
}

int main(int argc, char** argv) {
  if (argc < 5 || strcmp(argv[3], "--") != 0) {
    fprintf(stderr, "usage: runner ROUNDS SEED -- STDOUT_PATH ARGV... [-- ...]\n");
    return 2;
  }
  int rounds = atoi(argv[1]);
  rng_state = strtoull(argv[2], NULL, 10) * 0x9E3779B97F4A7C15ULL + 1;

  struct program programs[MAX_PROGRAMS];
  int count = 0;
  for (int i = 3; i < argc;) {
    /* argv[i] is "--"; the program's words run to the next "--". */
    int j = i + 1;
    while (j < argc && strcmp(argv[j], "--") != 0) ++j;
    if (j - i < 3 || count == MAX_PROGRAMS) {
      fprintf(stderr, "runner: each program needs a stdout path and a command\n");
      return 2;
    }
    programs[count].stdout_path = argv[i + 1];
    programs[count].argv = argv + i + 2;
    argv[j < argc ? j : argc] = NULL; /* ends this program's argv */
    ++count;
    i = j;
  }

  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t all, none;
  sigfillset(&all);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

  int order[MAX_PROGRAMS];
  for (int round = 0; round < rounds; ++round) {
    for (int k = 0; k < count; ++k) order[k] = k;
    for (int k = count - 1; k > 0; --k) {
      int other = (int)(next_random() % (unsigned long long)(k + 1));
      int t = order[k];
      order[k] = order[other];
      order[other] = t;
    }
    for (int k = 0; k < count; ++k)
      if (run_once(&programs[order[k]], round, order[k], round + 1 < rounds, &attr) != 0)
        return 2;
    fflush(stdout);
  }
  return 0;
}
