// What the tests need of the system they run on, for POSIX and for Windows (under Wine):
// environment variables, a file that is not a regular file, counts of this process's
// threads and open handles, and running a command.
#pragma once

#include <string>

// Sets or (for unset) removes an environment variable of this process, and re-reads the time
// zone so that a changed TZ takes effect.
void TestSetEnv(const std::string& name, const std::string& value);
void TestUnsetEnv(const std::string& name);

// Gives this process settings of its own, empty: on POSIX a home and a configuration folder in
// folder, on Windows an emptied key of the program in the registry (the tests run in a Wine
// prefix of their own). The documents folder is the one of that home (on Windows the user's).
void IsolateUserSettings(const std::string& folder);

// Empties the settings IsolateUserSettings gave and spoils them: StoreLastFileAsBinary leaves the
// program's "LastFile" stored as bytes instead of text; MakeUserSettingsUnwritable leaves a store
// in which nothing can be written (on POSIX a file where the configuration folder should be, on
// Windows the program's key made volatile, which takes no lasting subkey).
void StoreLastFileAsBinary(const std::string& folder);
void MakeUserSettingsUnwritable(const std::string& folder);

// A name in folder (or of the system) that opens as something other than a regular file: a FIFO
// on POSIX (opening it for reading could block), the NUL device on Windows.
std::string NonRegularFile(const std::string& folder);

// Counts of this process's threads and open descriptors (handles on Windows).
int ThreadCount();
int DescriptorCount();

// Runs a shell command and returns its standard output; exitCode gets its exit code (-1 when it
// could not be run).
std::string RunCommand(const std::string& command, int* exitCode = nullptr);

// True when command runs and exits with 0 (a program under Wine cannot start the host's).
bool CommandRuns(const std::string& command);
