// column_mode.h - how the column of a diagnostic is counted. Display
// columns by default, as the GNU Coding Standards ask: from 1, a wide
// character 2, a combining mark 0, a tab to the next column 8k+1, a
// carriage return nothing. Characters or bytes (of the file itself, after a
// byte-order mark) for editors that count those.
#pragma once

enum ColumnMode { COLUMNS_DISPLAY, COLUMNS_CHARS, COLUMNS_BYTES };
