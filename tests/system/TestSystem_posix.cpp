/*
 * POSIX side of the test system: environment through setenv and unsetenv, settings isolated under
 * a test folder through XDG_CONFIG_HOME and HOME, and counts read from /proc/self.
 */
#include "tests/system/TestSystem.h"

#include "tests/system/CommandPipe.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

void TestSetEnv(const std::string& name, const std::string& value) {
    ::setenv(name.c_str(), value.c_str(), 1);
    ::tzset();
}

void TestUnsetEnv(const std::string& name) {
    ::unsetenv(name.c_str());
    ::tzset();
}

void IsolateUserSettings(const std::string& folder) {
    TestSetEnv("XDG_CONFIG_HOME", (std::filesystem::path(folder) / "config").string());
    TestSetEnv("HOME", (std::filesystem::path(folder) / "home").string());
}

void StoreLastFileAsBinary(const std::string& folder) {
    const std::filesystem::path config = std::filesystem::path(folder) / "config";
    std::filesystem::remove_all(config);
    // The settings file sits in folders that follow the program's key path inside the
    // configuration folder.
    const std::filesystem::path key = config / "Software" / "KOR s.r.o." / "Zuvraview";
    std::filesystem::create_directories(key);
    std::ofstream(key / "Settings.conf") << "LastFile=binary:00ff\n";
}

void MakeUserSettingsUnwritable(const std::string& folder) {
    const std::filesystem::path config = std::filesystem::path(folder) / "config";
    std::filesystem::remove_all(config);
    // A regular file where the configuration folder should be, so creating the settings folders
    // beneath it fails.
    std::ofstream(config) << "a file where the settings folder should be";
}

std::string NonRegularFile(const std::string& folder) {
    const std::string fifo = folder + "/fifo.korzuv";
    // Returns an empty string when mkfifo fails, for example when the name already exists.
    return ::mkfifo(fifo.c_str(), 0600) == 0 ? fifo : std::string();
}

namespace {

// Counts the entries of a folder; -1 when it cannot be opened.
int CountEntries(const char* folder) {
    DIR* dir = opendir(folder);
    if (!dir)
        return -1;
    int count = 0;
    while (const dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.')
            ++count;
    closedir(dir);
    return count;
}

} // namespace

int ThreadCount() {
    return CountEntries("/proc/self/task");
}

int DescriptorCount() {
    return CountEntries("/proc/self/fd") - 1; // less the one opendir holds
}

std::FILE* OpenCommandPipe(const std::string& command) {
    return popen(command.c_str(), "r");
}

int CloseCommandPipe(std::FILE* pipe) {
    const int status = pclose(pipe);
    // A command ended by a signal has no exit code, so it gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
