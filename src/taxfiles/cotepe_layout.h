#pragma once
// What the COTEPE file's readers rely on besides the field tables: the width of each record type
// and the blank record that stands for a type with nothing to report. A blank record is the key
// block followed by the type's template of zero-filled numeric and blank alphanumeric runs; the
// file writer's fillers and the file breaker's filled-in days are the same records.

#include <cstddef>
#include <string>

#include "taxfiles/tax_records.h"

namespace taxfiles {

constexpr int kFirstBlankRecordType = 4;
constexpr int kLastCotepeRecordType = 21;

// Width of a record type without its line end: E01 166, E02 272, E11 136, E12 101, ... E21 106;
// the long E14 (nine-digit CCF and COO) is 197. 0 for a type without a known layout.
std::size_t CotepeRecordWidth(int type, bool longE14 = false);
// The runs after the key block of a blank record of type 4..21; empty for any other type.
std::string CotepeBlankTemplate(int type);
// "Exx", the identity (serial 20, letter 1, model 20) and the template; empty outside 4..21.
std::string CotepeBlankRecord(int type, const EcfIdentity& identity);
// "E04".."E21".
std::string CotepeTypeName(int type);

}  // namespace taxfiles
