#pragma once
// The sound that calls a player back: two soft bell notes, a third of a second, as a WAV file.
#include <string>

namespace artwork {

// False (with a message on stderr) when the file cannot be written.
bool write_call_sound(const std::string& path);

}  // namespace artwork
