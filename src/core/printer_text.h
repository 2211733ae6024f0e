#pragma once
// Builders of the byte sequences that documents embed in printed text (attribute switches,
// barcodes, the promotional lines of two state programmes), the date walker of detail-tape dump
// streams, and a file copier. None keeps state.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace core {

// Replaces the tags <AN> <DN> <AS> <DS> <AL> <DL> <AA> <DA> <AI> <DI> <AT> <DT> (letters in either
// case) by ESC and the printer's attribute byte, which starts at 0x20 for every text: A switches a
// bit on, D off (N 0x01, S 0x02, L 0x04, A 0x08, I 0x10; AT sets all five, DT clears them). Any
// other character, an unrecognised tag included, stays as it is.
void TranslateAttributeTags(std::string& text);

// The printer's barcode command: ESC 0x80, the type letter ('A' for 0), p2 (height) and p3
// (width) as bytes, p4 as a character ('0' for 0), '0' + p5, then the data. For type 'I' with
// data beginning "[C" the data is packed as code set C and count is set to the command's length;
// otherwise the data is cut to 255 characters and count stays 0 (the caller then prints it as a
// text line). Returns the number of bytes in out, 0 (out untouched) for empty data,
// kBarcodeRefused (out untouched) when the command does not take an argument
// (RefusedBarcodeArgument).
inline constexpr int kBarcodeRefused = -1;
// The first argument the barcode command does not take, by its position (1..5), or position 0.
// Each of type, p2, p3 and p4 goes out as one byte and p5 as the character '0' + p5: a value past
// its byte (0..255; p5 0..207) is the caller's error, since cut to its low byte it would
// be another height, width or type. A height or width of 0 is refused too (zeroSize): no bar code
// is 0 high or has bars 0 wide, and the zero byte would end the printed line before the data.
struct BarcodeRefusal {
    int position = 0;
    bool zeroSize = false;
};
BarcodeRefusal RefusedBarcodeArgument(int type, int p2, int p3, int p4, int p5);
int BuildBarcodeCommand(int type, int p2, int p3, int p4, int p5, std::string_view data,
                        std::string& out, int32_t& count);

// "[C" and n digits become '{' 'C' and one byte per pair of digits (its value 0..99); for odd n the
// first digit alone makes the first byte. count grows by 2 and by one per byte. A text that does
// not begin with "[C" is left alone. Returns 0.
int PackCodeSetCDigits(std::string& text, int32_t& count);

// "ENVIE SMS P/ 6789: " + the 8 characters of the user data from its 26th, the date YYYYMMDD as
// DDMMYY, the first 6 characters of the counter text and the first 3 of the store number.
std::string FormatCupomManiaLine(std::string_view userData, std::string_view date,
                                 std::string_view counter, std::string_view storeNumber);

// "MINAS LEGAL: <registration> <DDMMYYYY> <amount>": the user data loses its 3rd, 7th, 11th and
// 16th characters and is cut to 14 (so "99.999.999/9999-99" gives its 14 digits); the user data is
// left changed that way. The date is YYYYMMDD.
std::string FormatMinasLegalLine(std::string_view amount, std::string_view date,
                                 std::string& userData);

// Raises every day number (from 01/01/2000) of the date records of a detail-tape dump stream that
// is earlier than the given DDMMYYYY date to that date, in place. The walk ends at an end code,
// at a code it does not know, or where a record would run past the end of the stream.
void WalkDumpCommandStream(std::span<uint8_t> stream, std::string_view date);

// Copies a file's whole content. The destination is replaced atomically, and is not touched when
// the source cannot be read. 1 copied, 0 otherwise.
int CopyFileStreams(const std::string& sourcePath, const std::string& destinationPath);

}  // namespace core
