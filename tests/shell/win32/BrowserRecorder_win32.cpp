// Stands in for the browser in tests: registered as the handler of http addresses, it appends
// the address it is given to a file. browser_recorder LOG ADDRESS
#include <cstdio>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    FILE* log = _wfopen(argv[1], L"ab");
    if (!log)
        return 1;
    std::fprintf(log, "%ls\n", argv[2]);
    return std::fclose(log) == 0 ? 0 : 1;
}
