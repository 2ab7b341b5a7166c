/*
 * Builds the call sound: each sample sums two overlapping bell notes, is scaled and clamped, and
 * is stored as little-endian 16-bit mono PCM. The samples are then wrapped in a RIFF/WAVE header
 * and written to the file in one go. put16 and put32 write every byte of both header and samples.
 */
#include "sound_art.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <numbers>
#include <vector>

namespace artwork {
namespace {

constexpr int rate = 22050;  // samples a second, mono, 16 bits

struct Note {
  double start, frequency, length;  // seconds, hertz, seconds
};

// A bell-like note: a quick rise, then an exponential fade, with a quiet octave above.
double note_at(const Note& note, double t) {
  const double local = t - note.start;
  // Outside its span a note adds nothing, so the two notes overlap only from 0.11 s to 0.14 s.
  if (local < 0 || local > note.length) return 0;
  // A 5 ms linear rise keeps the note from starting with a click.
  const double rise = std::min(1.0, local / 0.005);
  const double fade = std::exp(-local * 9.0);
  const double w = 2 * std::numbers::pi * note.frequency * local;
  return rise * fade * (std::sin(w) + 0.25 * std::sin(2 * w));
}

void put16(std::vector<char>& out, std::uint16_t v) {
  out.push_back(char(v & 0xFF));
  out.push_back(char(v >> 8));
}

void put32(std::vector<char>& out, std::uint32_t v) {
  put16(out, std::uint16_t(v & 0xFFFF));
  put16(out, std::uint16_t(v >> 16));
}

}  // namespace

bool write_call_sound(const std::string& path) {
  const Note notes[] = {{0.0, 987.77, 0.14}, {0.11, 1318.51, 0.22}};  // B5, then E6
  // 0.34 s at 22050 Hz gives 7497 samples, just past the second note's end at 0.33 s.
  const int count = int(0.34 * rate);
  std::vector<char> samples;
  for (int i = 0; i < count; ++i) {
    double v = 0;
    for (const Note& note : notes) v += note_at(note, double(i) / rate);
    // Scaling by 0.35 keeps the summed notes near full scale; the clamp stops anything above it
    // from wrapping around in the int16 conversion.
    const double clamped = std::max(-1.0, std::min(1.0, 0.35 * v));
    put16(samples, std::uint16_t(std::int16_t(std::lround(clamped * 32767))));
  }
  std::vector<char> wav;
  const auto tag = [&wav](const char* four) { wav.insert(wav.end(), four, four + 4); };
  tag("RIFF");
  // Counts every byte after this field: 4 for WAVE, 24 for the fmt chunk and 8 for the data
  // header, so 36 plus the samples.
  put32(wav, std::uint32_t(36 + samples.size()));
  tag("WAVE");
  tag("fmt ");
  put32(wav, 16);
  put16(wav, 1);  // PCM
  put16(wav, 1);  // mono
  put32(wav, rate);
  // Byte rate; the block align below is also 2, since each mono sample takes 2 bytes.
  put32(wav, rate * 2);
  put16(wav, 2);
  put16(wav, 16);
  tag("data");
  put32(wav, std::uint32_t(samples.size()));
  wav.insert(wav.end(), samples.begin(), samples.end());
  std::ofstream file(path, std::ios::binary);
  file.write(wav.data(), std::streamsize(wav.size()));
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return bool(file);
}

}  // namespace artwork
