/*
 * Windows side of the test system: environment through the C runtime, settings kept in the
 * program's registry key under the current user, and counts taken from the system. The folder
 * arguments are unused here, as the registry holds all the settings.
 */
#include "tests/system/TestSystem.h"

#include "tests/system/CommandPipe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <process.h>

// windows.h before the headers that build on its types.
#include <windows.h>

#include <tlhelp32.h>

void TestSetEnv(const std::string& name, const std::string& value) {
    _putenv_s(name.c_str(), value.c_str());
    _tzset();
}

void TestUnsetEnv(const std::string& name) {
    _putenv_s(name.c_str(), ""); // an empty value removes the variable
    _tzset();
}

namespace {

// Each settings function below first removes this key with all its subkeys.
const wchar_t* const kProgramKey = L"Software\\KOR s.r.o.\\Zuvraview";

} // namespace

void IsolateUserSettings(const std::string&) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
}

void StoreLastFileAsBinary(const std::string&) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
    const BYTE bytes[] = {0x00, 0xff};
    // The Settings subkey of kProgramKey; RegSetKeyValueW creates the key path as needed.
    RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\KOR s.r.o.\\Zuvraview\\Settings", L"LastFile",
                    REG_BINARY, bytes, sizeof bytes);
}

void MakeUserSettingsUnwritable(const std::string&) {
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
    HKEY key = nullptr;
    // A volatile key takes no non-volatile subkey, so later attempts to create the settings subkey
    // in the usual way fail.
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kProgramKey, 0, nullptr, REG_OPTION_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr) == ERROR_SUCCESS)
        RegCloseKey(key);
}

std::string NonRegularFile(const std::string&) {
    return "NUL";
}

int ThreadCount() {
    // The snapshot lists the threads of every process; the loop keeps only those this process
    // owns.
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    const DWORD self = GetCurrentProcessId();
    int count = 0;
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    // Thread32First needs dwSize set; the loop ends when either call returns FALSE.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == self)
            ++count;
    CloseHandle(snapshot);
    return count;
}

int DescriptorCount() {
    DWORD count = 0;
    return GetProcessHandleCount(GetCurrentProcess(), &count) ? static_cast<int>(count) : -1;
}

std::FILE* OpenCommandPipe(const std::string& command) {
    // Binary mode, so the command's CRLF line ends reach the caller unchanged.
    return _popen(command.c_str(), "rb");
}

int CloseCommandPipe(std::FILE* pipe) {
    // _pclose returns the command's exit code, or -1 when waiting fails.
    return _pclose(pipe);
}
