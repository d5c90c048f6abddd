// The program without a display: the window's logic on a 20 ms loop of its own.
#pragma once

#include <string>
#include <vector>

// Runs until SIGINT or SIGTERM (or "CLOSE"): prints the server's address as soon as it runs,
// reports loading on stderr, then stops the server in order. args exclude the program name.
int RunHeadless(const std::vector<std::string>& args);
