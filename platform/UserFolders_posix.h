// The user's folders on POSIX: the home folder and the XDG configuration folder, on which the
// settings store and the user's special folders rest.
#pragma once

#include <string>

// $HOME when it is an absolute path, else the password database's home folder; empty when
// there is none.
std::string HomeFolder();

// $XDG_CONFIG_HOME when it is an absolute path (relative ones are ignored, as XDG requires),
// else ~/.config; empty when there is no home folder either.
std::string ConfigHome();
