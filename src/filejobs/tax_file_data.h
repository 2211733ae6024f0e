#pragma once
// The texts the tax files carry besides the printer's memories: the establishment of SINTEGRA's
// records 10 and 11, SPED's parameters and the PAF-ECF software house, kept in the session for
// the data-file job's runs.

#include <array>
#include <string>

#include "session/interface_core.h"

namespace jobs {

class SalesJournal;

// Field widths of the stored texts, in their argument orders.
inline constexpr std::array<size_t, 11> kSintegraArgumentWidths = {35, 34, 5,  22, 15, 30,
                                                                   8,  2,  10, 12, 28};
inline constexpr std::array<size_t, 8> kPafWidths = {14, 14, 14, 40, 40, 10, 32, 4};

// The eleven SINTEGRA texts in the order of TAVRO_Config_Dados_Sintegra (name, street, number,
// complement, district, city, postal code, state, fax, phone, contact), none null. 1, keeping the
// former data, when the company name, the city or the state is empty; else 0 with the texts stored
// at their widths.
int StoreSintegraData(session::InterfaceCore& session, const std::array<const char*, 11>& texts);

// SPED: the number of t1 (the printer's cash-register number), the number of the digits among
// the first five characters of t2 (the taxed items' CST) and of t3 (the CFOP), the number of t4,
// the first two characters of t5; a missing or empty number text is "not given" and stores 0.
// Each number must fit its SPED field (three digits, three, four; t4 a 32-bit number) and not be
// negative, and a number text with no digit or with a '|' names none: such a text is a parameter
// error (kind 10, its argument number). The t5 characters go into a '|'-separated SPED line as
// they are: one that is '|' or a line end is a parameter error (argument 5, kind 9). An error
// stores nothing; 0 or 1.
int StoreSpedData(session::InterfaceCore& session, const char* t1, const char* t2, const char* t3,
                  const char* t4, const char* t5);

// InterfaceCore::ConfigurePafEcfData: the eight software-house texts at their widths; with the
// PAFECF switch on and the printer's folder known they go to the sales journal too. 1 when a text
// is missing (its argument number in the last-error record; the eighth is reported as 10), else 0.
int ConfigurePafEcfData(session::InterfaceCore& session, const std::array<const char*, 8>& texts,
                        SalesJournal* journal);

}  // namespace jobs
