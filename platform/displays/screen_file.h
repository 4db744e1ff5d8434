// The screen file: .pbm with the exact pixels, .png 640 x 480 as a person sees the screen.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

// A reason with every failure but out_of_memory.
enum class ScreenFileResult { written, failed, out_of_memory };
ScreenFileResult screen_file_write(const std::string& path, const std::uint8_t* framebuffer,
                                   std::string* reason);
// BYTES whole over PATH or nothing changed (file_replace); the reason of a failure.
bool screen_file_replace(const std::string& path, const void* bytes, std::size_t count, std::string* reason);
