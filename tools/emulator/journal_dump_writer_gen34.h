#pragma once
// The emulator's writer of generation-3/4 journal dumps: a detail-tape document stream laid out as
// the journal storage of docs/image-formats.md ("Journal dumps of generations 3 and 4"), behind a
// stream header of kind '4'. It shares no code with the library's dumpers.

#include <cstdint>
#include <string>
#include <string_view>

namespace emulator {

// The dump's header area: the stream header, then 0xFF up to this size; the storage follows.
constexpr size_t kGen34HeaderArea = 4224;
// Stored texts the storage holds at most (a printed line met twice is stored once).
constexpr size_t kGen34StoredTexts = 4000;

// The journal form of a stream (generation-3 template codes): header is the 108-byte stream
// header of the memory (its kind byte is made '4'); numbers are made absolute across the cycles
// of 1,000,000 the stream's COO runs through. Empty when the stream header is not 108 bytes.
std::string Gen34Journal(int generation, int journal, std::string_view header,
                         std::string_view stream);

// The same bytes as the block download saves them: each 4,224-byte piece after its u32 number
// (1 for the header area), then the 404 bytes of closing data.
std::string NumberedBlockForm(std::string_view dump, std::string_view closing);

}  // namespace emulator

// tavro-emulator journal-dump --generation 3|4 ...: see RunJournalDumpCommand; returns like it.
int RunGen34JournalDumpCommand(int argc, char** argv);
