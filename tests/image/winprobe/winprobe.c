/* winprobe: a stand-in for the school's exercise programs in the booted image test.
 *
 * The test puts this program on a share, names it in the station's exercises= through wine,
 * signs a student in and clicks the exercises button, so the menu starts it exactly as it starts
 * a real exercise. It then writes what Wine showed it, one key=value line each, to winprobe.txt
 * in its working directory (the station folder), and the test fetches that file through the
 * guest agent and checks it with result.py next to this file:
 *   acp, oemcp       the code pages Wine runs it with (a station needs 1251 and 866);
 *   db1_open, name_bytes, name_acp_utf8, name_acp_matches
 *                    the first line of db1.out as written by the menu, and whether it reads
 *                    back, through the ANSI code page, as the name given by --expect-name;
 *   db_open, db_size, db_head, db_magic
 *                    the students database opened the way the exercise programs open it;
 *   cwd_hex, cwd     the working directory as Windows sees it;
 *   window           "shown" once its window was painted: the test screenshots it meanwhile,
 *                    one row drawn with TextOutA from CP1251 bytes, one with TextOutW;
 *   db2_written, ended
 *                    the result file an exercise leaves, and the normal end.
 * --crash writes crashing=yes after the code pages and then makes a real access violation, for
 * Wine's crash path. Values that need not be ASCII are hex. Each line is written and flushed on
 * its own, so a crash loses none.
 *
 *   winprobe.exe [--crash] [--expect-name UTF8-AS-HEX] [--result FILE] [--show-ms N]
 *
 * Source kept ASCII: the Russian texts are escapes, whatever the editor's encoding. */
#include <windows.h>

#define PROBE_LINE 2048
#define PROBE_NAME 256

static const char* result_path = "winprobe.txt";
static int show_ms = 5000;
static BOOL painted = FALSE;

/* "Proverka kodovoj stranicy: Ivanov Ivan Ivanovich" in CP1251 and in UTF-16. */
static const char probe_ansi[] =
    "\xcf\xf0\xee\xe2\xe5\xf0\xea\xe0 \xea\xee\xe4\xee\xe2\xee\xe9 \xf1\xf2\xf0\xe0\xed\xe8\xf6"
    "\xfb: \xc8\xe2\xe0\xed\xee\xe2 \xc8\xe2\xe0\xed \xc8\xe2\xe0\xed\xee\xe2\xe8\xf7";
static const WCHAR probe_wide[] =
    L"\x041f\x0440\x043e\x0432\x0435\x0440\x043a\x0430 \x043a\x043e\x0434\x043e\x0432\x043e"
    L"\x0439 \x0441\x0442\x0440\x0430\x043d\x0438\x0446\x044b: \x0418\x0432\x0430\x043d\x043e"
    L"\x0432 \x0418\x0432\x0430\x043d \x0418\x0432\x0430\x043d\x043e\x0432\x0438\x0447";

/* Appends key=value CR LF to the result file and closes it again: nothing waits in a buffer. */
static void put(const char* key, const char* value) {
    char line[PROBE_LINE];
    int n = 0;
    while (*key && n < PROBE_LINE - 3) line[n++] = *key++;
    line[n++] = '=';
    while (*value && n < PROBE_LINE - 2) line[n++] = *value++;
    line[n++] = '\r';
    line[n++] = '\n';
    HANDLE f = CreateFileA(result_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f == INVALID_HANDLE_VALUE) return;
    SetFilePointer(f, 0, NULL, FILE_END);
    DWORD written;
    WriteFile(f, line, (DWORD)n, &written, NULL);
    FlushFileBuffers(f);
    CloseHandle(f);
}

static void put_number(const char* key, DWORD value) {
    char text[16];
    wsprintfA(text, "%lu", value);
    put(key, text);
}

/* "yes", or "no (error)" with the system's error code. */
static void put_outcome(const char* key, BOOL ok, DWORD error) {
    char text[32];
    if (ok)
        lstrcpyA(text, "yes");
    else
        wsprintfA(text, "no (%lu)", error);
    put(key, text);
}

static void put_hex(const char* key, const BYTE* bytes, int count) {
    static const char digits[] = "0123456789abcdef";
    char text[PROBE_LINE - 64];
    int n = 0;
    for (int i = 0; i < count && n + 2 < (int)sizeof text; ++i) {
        text[n++] = digits[bytes[i] >> 4];
        text[n++] = digits[bytes[i] & 15];
    }
    text[n] = 0;
    put(key, text);
}

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/* The byte count, or -1 for text that is not whole hex bytes or does not fit. */
static int from_hex(const char* text, BYTE* out, int capacity) {
    int n = 0;
    for (; text[0]; text += 2) {
        int high = hex_digit(text[0]), low = high < 0 ? -1 : hex_digit(text[1]);
        if (low < 0 || n == capacity) return -1;
        out[n++] = (BYTE)(high << 4 | low);
    }
    return n;
}

static BOOL parse_args(int argc, char** argv, BOOL* crash, const char** expect_hex) {
    for (int i = 1; i < argc; ++i) {
        const char* a = argv[i];
        if (lstrcmpA(a, "--crash") == 0) {
            *crash = TRUE;
        } else if (i + 1 < argc && lstrcmpA(a, "--expect-name") == 0) {
            *expect_hex = argv[++i];
        } else if (i + 1 < argc && lstrcmpA(a, "--result") == 0) {
            result_path = argv[++i];
        } else if (i + 1 < argc && lstrcmpA(a, "--show-ms") == 0) {
            const char* s = argv[++i];
            int ms = 0;
            if (!*s) return FALSE;
            for (; *s; ++s) {
                if (*s < '0' || *s > '9' || ms > 600000) return FALSE;
                ms = ms * 10 + (*s - '0');
            }
            show_ms = ms;
        } else {
            return FALSE;
        }
    }
    return TRUE;
}

/* The first line of db1.out as the menu wrote it, then the same bytes through the ANSI code page
 * against the expected name through UTF-8. */
static void probe_name(const char* expect_hex) {
    BYTE bytes[PROBE_NAME];
    DWORD count = 0;
    HANDLE f = CreateFileA("db1.out", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    put_outcome("db1_open", f != INVALID_HANDLE_VALUE, GetLastError());
    if (f == INVALID_HANDLE_VALUE) return;
    if (!ReadFile(f, bytes, sizeof bytes, &count, NULL)) count = 0;
    CloseHandle(f);
    int length = 0;
    while (length < (int)count && bytes[length] != '\r' && bytes[length] != '\n') ++length;
    put_hex("name_bytes", bytes, length);

    WCHAR read[PROBE_NAME], expected[PROBE_NAME];
    int read_length =
        length ? MultiByteToWideChar(CP_ACP, 0, (char*)bytes, length, read, PROBE_NAME) : 0;
    BYTE utf8[3 * PROBE_NAME];
    int utf8_length = read_length ? WideCharToMultiByte(CP_UTF8, 0, read, read_length, (char*)utf8,
                                                        sizeof utf8, NULL, NULL)
                                  : 0;
    put_hex("name_acp_utf8", utf8, utf8_length);

    if (!expect_hex) {
        put("name_acp_matches", "not-asked");
        return;
    }
    BYTE expected_utf8[PROBE_NAME];
    int expected_bytes = from_hex(expect_hex, expected_utf8, PROBE_NAME);
    int expected_length =
        expected_bytes > 0
            ? MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, (char*)expected_utf8,
                                  expected_bytes, expected, PROBE_NAME)
            : 0;
    if (expected_length <= 0) {
        put("name_acp_matches", "bad-expected-name");
        return;
    }
    BOOL same = read_length == expected_length;
    for (int i = 0; same && i < read_length; ++i) same = read[i] == expected[i];
    put("name_acp_matches", same ? "yes" : "no");
}

/* The students database opened as the exercise programs open it, while the menu may hold it. */
static void probe_database(void) {
    HANDLE f = CreateFileA("C:\\dat_ulmo\\as_dbase\\trener\\01\\dbtrener.mdb", GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    put_outcome("db_open", f != INVALID_HANDLE_VALUE, GetLastError());
    if (f == INVALID_HANDLE_VALUE) return;
    BYTE head[4];
    DWORD count = 0;
    LARGE_INTEGER size;
    if (GetFileSizeEx(f, &size)) {
        char digits[24];
        int n = (int)sizeof digits - 1;
        ULONGLONG left = (ULONGLONG)size.QuadPart;
        digits[n] = 0;
        do digits[--n] = (char)('0' + left % 10);
        while (left /= 10);
        put("db_size", digits + n);
    } else {
        put_outcome("db_size", FALSE, GetLastError());
    }
    if (!ReadFile(f, head, sizeof head, &count, NULL)) count = 0;
    CloseHandle(f);
    put_hex("db_head", head, (int)count);
    put("db_magic",
        count == 4 && head[0] == 0 && head[1] == 1 && head[2] == 0 && head[3] == 0 ? "ok" : "bad");
}

static void probe_directory(void) {
    char dir[MAX_PATH + 1];
    DWORD length = GetCurrentDirectoryA(sizeof dir, dir);
    if (length == 0 || length >= sizeof dir) {
        put_outcome("cwd", FALSE, GetLastError());
        return;
    }
    put_hex("cwd_hex", (const BYTE*)dir, (int)length);
    BOOL ascii = TRUE;
    for (DWORD i = 0; i < length; ++i) ascii = ascii && dir[i] >= 0x20 && dir[i] < 0x7f;
    if (ascii) put("cwd", dir);
}

static LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM wp, LPARAM lp) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            /* DEFAULT_CHARSET: TextOutA then converts through the ANSI code page, which is what the
             * first row shows; a Cyrillic charset would hide a wrong one. */
            HFONT font = CreateFontW(28, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                     DEFAULT_PITCH | FF_SWISS, L"Tahoma");
            HGDIOBJ old = font ? SelectObject(dc, font) : NULL;
            SetBkMode(dc, TRANSPARENT);
            SetTextColor(dc, RGB(0, 0, 0));
            TextOutA(dc, 12, 40, probe_ansi, (int)(sizeof probe_ansi - 1));
            TextOutW(dc, 12, 120, probe_wide, (int)(sizeof probe_wide / sizeof(WCHAR) - 1));
            if (old) SelectObject(dc, old);
            if (font) DeleteObject(font);
            EndPaint(window, &ps);
            if (!painted) {
                painted = TRUE;
                put("window", "shown");
            }
            return 0;
        }
        case WM_TIMER:
            KillTimer(window, wp);
            DestroyWindow(window);
            return 0;
        case WM_DESTROY: PostQuitMessage(0); return 0;
    }
    return DefWindowProcW(window, message, wp, lp);
}

static BOOL show_window(HINSTANCE instance) {
    WNDCLASSW wc;
    ZeroMemory(&wc, sizeof wc);
    wc.lpfnWndProc = window_proc;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(NULL, (LPCWSTR)IDC_ARROW);
    wc.hbrBackground = (HBRUSH)GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = L"winprobe";
    HWND window = NULL;
    if (RegisterClassW(&wc))
        window = CreateWindowExW(0, L"winprobe", L"winprobe", WS_OVERLAPPEDWINDOW, 0, 0, 640, 240,
                                 NULL, NULL, instance, NULL);
    if (!window) {
        put_outcome("window", FALSE, GetLastError());
        return FALSE;
    }
    SetTimer(window, 1, (UINT)show_ms, NULL);
    ShowWindow(window, SW_SHOWNORMAL);
    UpdateWindow(window);
    MSG msg;
    while (GetMessageW(&msg, NULL, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (!painted) put("window", "never-painted");
    return painted;
}

/* What an exercise leaves for the menu, as the real programs do at their end. */
static void write_exercise_result(void) {
    static const char text[] = "winprobe\r\n";
    HANDLE f = CreateFileA("db2.out", GENERIC_WRITE, FILE_SHARE_READ, NULL, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    BOOL ok = f != INVALID_HANDLE_VALUE && WriteFile(f, text, sizeof text - 1, &written, NULL) &&
              written == sizeof text - 1;
    DWORD error = GetLastError();
    if (f != INVALID_HANDLE_VALUE && !CloseHandle(f) && ok) {
        ok = FALSE;
        error = GetLastError();
    }
    put_outcome("db2_written", ok, error);
}

int main(int argc, char** argv) {
    BOOL crash = FALSE;
    const char* expect_hex = NULL;
    BOOL args_ok = parse_args(argc, argv, &crash, &expect_hex);

    /* A fresh file per run: lines left by an earlier run must not pass for this one's. */
    HANDLE f = CreateFileA(result_path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    if (!args_ok) {
        put("args", "bad");
        return 2;
    }

    put_number("acp", GetACP());
    put_number("oemcp", GetOEMCP());
    if (crash) {
        put("crashing", "yes");
        /* Both volatile: with a known null the compiler puts a trap instruction in place of the
         * write, and with only the pointer volatile GCC 12 left the write out. Wine must see an
         * access violation. */
        volatile int* volatile nowhere = NULL;
        *nowhere = 1;
    }
    probe_name(expect_hex);
    probe_database();
    probe_directory();
    BOOL shown = show_window(GetModuleHandleW(NULL));
    write_exercise_result();
    put("ended", "ok");
    return shown ? 0 : 1;
}
