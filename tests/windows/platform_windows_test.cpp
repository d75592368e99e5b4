// platform_windows_test.cpp - the Windows platform layer where what Windows
// does is the point: which part of a name is its directory, which names are
// one file, the console control handler running beside a write, and the
// standard descriptors of a process started without its standard handles.
//
// What must happen in a process of its own (a Ctrl-C, a closed standard
// descriptor) runs in this program started again with --child WHAT, which
// answers with its exit status: 0, or the faults it found as bits.
#include "platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <io.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Asking about a closed descriptor is an invalid parameter to the C runtime.
void go_on(const wchar_t*, const wchar_t*, const wchar_t*, unsigned int, std::uintptr_t) {}

bool descriptor_free(int fd) {
  errno = 0;
  return _get_osfhandle(fd) == -1 && errno == EBADF;
}

bool exists(const char* name) { return GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES; }

void make_file(const char* name, const char* content) {
  int fd = _open(name, _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  ASSERT_GE(fd, 0) << name;
  ASSERT_TRUE(write_all(fd, content, std::strlen(content)));
  _close(fd);
}

// Each test runs in a directory of its own, removed afterwards.
class InScratchDirectory : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH];
    ASSERT_GT(GetTempPathA(sizeof temp, temp), 0u);
    GetCurrentDirectoryA(sizeof old_, old_);
    const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
    // Process numbers come back soon under wine: one left by an earlier run
    // is stepped over.
    std::string stem = std::string(temp) + "rkconv-windows-test-" + info->name() + "-";
    for (int attempt = 0;; ++attempt) {
      dir_ = stem + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(attempt);
      if (CreateDirectoryA(dir_.c_str(), nullptr)) break;
      ASSERT_EQ(ERROR_ALREADY_EXISTS, GetLastError()) << dir_;
      ASSERT_LT(attempt, 100) << dir_;
    }
    ASSERT_TRUE(SetCurrentDirectoryA(dir_.c_str()));
  }
  void TearDown() override {
    SetCurrentDirectoryA(old_);
    remove_tree(dir_);
  }

 private:
  static void remove_tree(const std::string& dir) {
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA((dir + "\\*").c_str(), &found);
    if (h != INVALID_HANDLE_VALUE) {
      do {
        std::string name = found.cFileName;
        if (name == "." || name == "..") continue;
        std::string path = dir + "\\" + name;
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          remove_tree(path);
        else
          DeleteFileA(path.c_str());
      } while (FindNextFileA(h, &found));
      FindClose(h);
    }
    RemoveDirectoryA(dir.c_str());
  }

  char old_[MAX_PATH] = "";
  std::string dir_;
};

// Runs this program again as --child what, with the standard handles in
// missing (bit n for handle n) left out; its exit status, -1 when it could
// not be run.
int run_child(const std::string& what, unsigned missing = 0) {
  char self[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  if (n == 0 || n >= sizeof self) return -1;
  std::string command = "\"" + std::string(self) + "\" --child " + what;
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');
  STARTUPINFOA si;
  std::memset(&si, 0, sizeof si);
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  HANDLE standard[3] = {GetStdHandle(STD_INPUT_HANDLE), GetStdHandle(STD_OUTPUT_HANDLE),
                        GetStdHandle(STD_ERROR_HANDLE)};
  for (int i = 0; i < 3; ++i)
    if (missing & (1u << i)) standard[i] = nullptr;
  si.hStdInput = standard[0];
  si.hStdOutput = standard[1];
  si.hStdError = standard[2];
  PROCESS_INFORMATION pi;
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
    return -1;
  CloseHandle(pi.hThread);
  DWORD code = 0;
  if (WaitForSingleObject(pi.hProcess, 30000) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 255);
    code = 255;
  } else {
    GetExitCodeProcess(pi.hProcess, &code);
  }
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

std::string descriptors(unsigned set) {
  std::string s;
  for (int fd = 0; fd <= 2; ++fd)
    if (set & (1u << fd)) s += std::to_string(fd) + " ";
  return s.empty() ? "none" : s;
}

// Table names --------------------------------------------------------------------

struct NameCase {
  const char* name;
  std::size_t directory;  // directory_length
  bool fits;              // name_fits
};

TEST(TableNames, OnlyADrivesColonEndsTheDirectoryAndAStreamNameDoesNotFit) {
  const NameCase cases[] = {
      {"", 0, false},
      {"a.bnt", 0, true},
      {"d\\a.bnt", 2, true},
      {"d/a.bnt", 2, true},
      {"d\\", 2, false},
      {"C:a.bnt", 2, true},  // the current directory of drive C
      {"c:\\d\\a.bnt", 5, true},
      {"\\\\?\\C:\\d\\a.bnt", 9, true},
      // A colon after the drive's names a stream: of a.bnt, in a.bnt's
      // directory, which no rename can put in place.
      {"a.bnt:x", 0, false},
      {"d\\a.bnt:x", 2, false},
      {"C:a.bnt:x", 2, false},
      {"a.bnt::$DATA", 0, false},
      {"1:a.bnt", 0, false},  // no drive is called 1
      {":a.bnt", 0, false},
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(std::string("name: \"") + c.name + "\"");
    EXPECT_EQ(c.directory, directory_length(c.name));
    Target target;
    target.name = c.name;
    EXPECT_EQ(c.fits, name_fits(target));
  }
}

// File identity ------------------------------------------------------------------

using FileIdentityTest = InScratchDirectory;

bool identical(const FileIdentity& a, const FileIdentity& b) {
  return a.known == b.known && a.failed == b.failed && a.device == b.device && a.file == b.file &&
         a.file_high == b.file_high;
}

TEST_F(FileIdentityTest, OneFileUnderEveryNameItAnswersTo) {
  make_file("a.txt", "a = x\n");
  make_file("b.txt", "a = x\n");
  ASSERT_TRUE(CreateDirectoryA("sub", nullptr));
  ASSERT_TRUE(CreateHardLinkA("link.txt", "a.txt", nullptr));
  int fd = open_for_reading("a.txt");
  ASSERT_GE(fd, 0);
  FileIdentity open = identity_of(fd);
  ASSERT_TRUE(open.known);
  EXPECT_FALSE(open.failed);
  // Asked of the name or of the open file, the same in every field.
  EXPECT_TRUE(identical(open, identity_of(std::string("a.txt"))));
  for (const char* name : {"A.TXT", "a.txt.", ".\\a.txt", "sub\\..\\A.txt", "./a.txt", "link.txt"}) {
    SCOPED_TRACE(name);
    FileIdentity id = identity_of(std::string(name));
    EXPECT_TRUE(id.known);
    EXPECT_TRUE(same_file(id, open));
  }
  EXPECT_FALSE(same_file(identity_of(std::string("b.txt")), open));
  EXPECT_FALSE(same_file(identity_of(std::string("sub")), open));
  _close(fd);
}

TEST_F(FileIdentityTest, ANameThatIsNotThereOrNoDiskFileIsUnknownNotFailed) {
  make_file("a.txt", "a = x\n");
  for (const char* name : {"missing.txt", "nodir\\a.txt", "NUL"}) {
    SCOPED_TRACE(name);
    FileIdentity id = identity_of(std::string(name));
    EXPECT_FALSE(id.known);
    EXPECT_FALSE(id.failed);
  }
}

// The console control handler ----------------------------------------------------

// What the Ctrl-C child found.
enum ControlFault {
  CONTROL_SETUP = 1 << 0,          // no console of its own, or the event never came
  WRITE_FAILED = 1 << 1,           // the main thread's descriptor was closed under it
  OTHER_FILE_WRITTEN = 1 << 2,     // its write went to a file opened after the handler
  NAME_LEFT = 1 << 3,              // the temporary file is still there once closed
  REPLACED_AFTER_HANDLER = 1 << 4, // the rename still put it in place of the table
};

HANDLE handler_done = nullptr;

// Installed before the program's handler, so called after it: it ends the
// event, so that the default handler does not end the process.
BOOL WINAPI after_the_programs(DWORD) {
  SetEvent(handler_done);
  return TRUE;
}

int control_child() {
  // A console of its own, so that the event reaches this process alone. Its
  // host process starts in the directory above, which it may outlive this
  // process in: the test's directory can then be removed.
  char here[MAX_PATH];
  GetCurrentDirectoryA(sizeof here, here);
  SetCurrentDirectoryA("..");
  FreeConsole();
  bool console = AllocConsole();
  SetCurrentDirectoryA(here);
  if (!console) return CONTROL_SETUP;
  SetConsoleCtrlHandler(nullptr, FALSE);  // Ctrl-C not ignored
  handler_done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(after_the_programs, TRUE);
  Target table = classify_target("table.bnt");
  int fd = create_temporary(table, "t.tmp");
  if (fd < 0 || !write_all(fd, "abc", 3)) return CONTROL_SETUP;
  if (!GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) ||
      WaitForSingleObject(handler_done, 10000) != WAIT_OBJECT_0)
    return CONTROL_SETUP;
  int faults = 0;
  // A file opened now gets the lowest free number: the temporary file's,
  // had the handler closed it.
  int other = _open("other.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (!write_all(fd, "def", 3)) faults |= WRITE_FAILED;
  close_temporary(fd);
  if (other >= 0) {
    if (_lseek(other, 0, SEEK_END) != 0) faults |= OTHER_FILE_WRITTEN;
    _close(other);
  }
  if (exists("t.tmp")) faults |= NAME_LEFT;
  if (replace_file(table, "t.tmp") || exists("table.bnt")) faults |= REPLACED_AFTER_HANDLER;
  return faults;
}

using ConsoleControl = InScratchDirectory;

TEST_F(ConsoleControl, CtrlCRemovesTheTemporaryFileAndLeavesTheWritingDescriptorAlone) {
  int faults = run_child("control");
  EXPECT_EQ(0, faults) << "bits: 1 no console or no event, 2 the write failed, 4 it went to "
                          "another file, 8 the name left, 16 replaced after the handler";
}

// Standard descriptors -----------------------------------------------------------

enum DescriptorFault {
  RESULT_WRONG = 1 << 0,      // occupy_standard_descriptors returned false
  STILL_FREE = 1 << 1,        // a descriptor 0, 1 or 2 free afterwards
  READS = 1 << 2,             // standard input gives something to read
  WRITES = 1 << 3,            // standard output or error takes a write
  OPEN_ONE_CHANGED = 1 << 4,  // a descriptor that had its handle has another
  FILE_TAKES_IT = 1 << 5,     // a file opened afterwards became 0, 1 or 2
  NOT_STARTED_SO = 1 << 6,    // the child had the handles it should lack
};

int check_descriptors(unsigned affected, const intptr_t before[3]) {
  int faults = 0;
  char byte = 'x';
  for (int fd = 0; fd <= 2; ++fd) {
    if (descriptor_free(fd)) {
      faults |= STILL_FREE;
      continue;
    }
    if (!(affected & (1u << fd))) {
      if (_get_osfhandle(fd) != before[fd]) faults |= OPEN_ONE_CHANGED;
      continue;
    }
    // As from a closed descriptor, the read of standard input and the
    // writes of the other two fail.
    if (fd == 0 && _read(0, &byte, 1) != -1) faults |= READS;
    if (fd != 0 && _write(fd, &byte, 1) != -1) faults |= WRITES;
  }
  int file = _open("probe.txt", _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
  if (file >= 0 && file <= 2) faults |= FILE_TAKES_IT;
  if (file >= 0) _close(file);
  return faults;
}

// Descriptors in closed closed by the program itself, then filled.
int closed_child(unsigned closed) {
  intptr_t before[3];
  for (int fd = 0; fd <= 2; ++fd) before[fd] = _get_osfhandle(fd);
  for (int fd = 0; fd <= 2; ++fd)
    if (closed & (1u << fd)) _close(fd);
  if (!occupy_standard_descriptors()) return RESULT_WRONG;
  return check_descriptors(closed, before);
}

// Started without the handles in missing: the C runtime keeps the
// descriptors marked open with no handle, before and after the call alike.
int missing_child(unsigned missing) {
  const DWORD standard[] = {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE};
  intptr_t before[3];
  for (int fd = 0; fd <= 2; ++fd) {
    HANDLE h = GetStdHandle(standard[fd]);
    bool lacking = h == nullptr || h == INVALID_HANDLE_VALUE;
    if (lacking != ((missing & (1u << fd)) != 0)) return NOT_STARTED_SO;
    before[fd] = _get_osfhandle(fd);
  }
  int faults = check_descriptors(missing, before);
  if (!occupy_standard_descriptors()) faults |= RESULT_WRONG;
  return faults | check_descriptors(missing, before);
}

const char descriptor_bits[] =
    "bits: 1 false returned, 2 one still free, 4 input reads, 8 output writes, 16 an open one "
    "changed, 32 a file took 0-2, 64 the child was not started so";

using StandardDescriptors = InScratchDirectory;

TEST_F(StandardDescriptors, EachClosedOneIsFilledTheOppositeWay) {
  for (unsigned closed = 0; closed < 8; ++closed) {
    SCOPED_TRACE("closed: " + descriptors(closed));
    EXPECT_EQ(0, run_child("closed " + std::to_string(closed))) << descriptor_bits;
  }
}

TEST_F(StandardDescriptors, StartedWithoutAHandleTheDescriptorStaysTakenAndFails) {
  for (unsigned missing = 1; missing < 8; ++missing) {
    SCOPED_TRACE("started without: " + descriptors(missing));
    EXPECT_EQ(0, run_child("missing " + std::to_string(missing), missing)) << descriptor_bits;
  }
}

int child(const std::string& what, const char* argument) {
  _set_invalid_parameter_handler(go_on);
  unsigned set = argument ? static_cast<unsigned>(std::atoi(argument)) : 0;
  if (what == "control") return control_child();
  if (what == "closed") return closed_child(set);
  if (what == "missing") return missing_child(set);
  return 100;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) return child(argv[2], argc > 3 ? argv[3] : nullptr);
  _set_invalid_parameter_handler(go_on);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
