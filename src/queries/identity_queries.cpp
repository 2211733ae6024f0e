#include "queries/identity_queries.h"

#include <algorithm>

#include "core/text_helpers.h"
#include "link/command_catalogue.h"
#include "queries/query_support.h"
#include "queries/status_queries.h"

namespace queries {

namespace cat = printerlink::catalogue;
using printerlink::CommandParams;
using printerlink::CommandReply;

namespace {

constexpr ModelGeneration kModelGenerations[] = {
    {"QX-K21 LM", 1},      {"QX-K28 LM", 1},     {"QX-R5000 LM", 1},  {"QX-K21 LMII", 2},
    {"QX-K28 LMII", 2},    {"QX-R5000 LMII", 2}, {"QX-K21 LMIII", 3}, {"QX-K28 LMIII", 3},
    {"QX-R5000 LMIII", 3}, {"QX-K600G", 4},      {"QX-K700G", 4},
};
constexpr int kGenerationOfOtherModels = 3;

constexpr NationalEcfCode kNationalCodes[] = {
    {244, "QX-R5000 LMII", "150501"}, {244, "QX-K28 LMII", "150601"},
    {244, "QX-K21 LMII", "150403"},   {269, "QX-R5000 LMII", "150502"},
    {269, "QX-K28 LMII", "150602"},   {269, "QX-K21 LMII", "150404"},
    {279, "QX-R5000 LM", "150104"},   {279, "QX-K28 LM", "150203"},
    {292, "QX-R5000 LMII", "150503"}, {292, "QX-K28 LMII", "150603"},
    {292, "QX-K21 LMII", "150405"},   {297, "QX-R5000 LMII", "150504"},
    {297, "QX-K28 LMII", "150604"},   {297, "QX-K21 LMII", "150406"},
    {298, "QX-R5000 LMII", "150505"}, {298, "QX-K28 LMII", "150605"},
    {298, "QX-K21 LMII", "150407"},   {310, "QX-R5000 LMIII", "150902"},
    {310, "QX-K28 LMIII", "150702"},  {310, "QX-K21 LMIII", "150802"},
    {500, "QX-K600G", "150901"},      {500, "QX-K700G", "151001"},
};
constexpr std::string_view kNoNationalCode = "000000";

constexpr size_t kFieldWidth = 20;
constexpr size_t kModelField = 3;  // field 4

std::string TrimmedBothEnds(std::string text) {
    core::TrimTrailingBlanks(text);
    core::TrimLeadingBlanks(text);
    return text;
}

}  // namespace

std::span<const ModelGeneration> ModelGenerationTable() { return kModelGenerations; }

int GenerationOfModel(std::string_view model) {
    for (const ModelGeneration& row : kModelGenerations) {
        if (row.model == model) return row.generation;
    }
    return kGenerationOfOtherModels;
}

std::span<const NationalEcfCode> NationalEcfCodeTable() { return kNationalCodes; }

std::string_view NationalEcfCodeOf(int firmwareNumber, std::string_view model) {
    for (const NationalEcfCode& row : kNationalCodes) {
        if (row.firmware == firmwareNumber && row.model == model) return row.code;
    }
    return kNoNationalCode;
}

int IdentityQueries::GetPrinterData(std::string* printerData) {
    session::InterfaceCore& s = session_;
    if (RequireOutputs(s, {printerData}) != 0) return kResultFailed;
    if (!s.connection.UsesNativeProtocol()) return s.connection.ReadPrinterData(*printerData);
    StatusQueries status(s);
    CommandReply reply;
    if (status.GetCachedReply(session::ReplyCache::kPrinterDataKey, reply) != 0) {
        CommandParams params;
        params.variant = 1;
        const int r = NativeOutcome(
            RunNativeCommand(s, cat::kNativeQueryGroup, cat::kNativePrinterData, params, reply),
            reply, false);
        if (r != 0) return r;
        status.PutCachedReply(session::ReplyCache::kPrinterDataKey, reply);
    }
    if (RequireSlots(s, reply, 6, "GetPrinterData") != 0) return kResultFailed;
    std::string text;
    for (size_t i = 0; i < 5; ++i) text += RightAligned(Slot(reply, i), kFieldWidth);
    text += RightAligned(Slot(reply, 5), 8);
    *printerData = text;
    return 0;
}

int IdentityQueries::GetSerialNumber(std::string* serial) {
    if (RequireOutputs(session_, {serial}) != 0) return kResultFailed;
    if (!session_.connection.UsesNativeProtocol())
        return session_.connection.DkrEcfGetData(15, "04", *serial);
    std::string data;
    if (int r = GetPrinterData(&data); r != 0) return r;
    std::string text = data.substr(0, kFieldWidth);
    core::TrimLeadingBlanks(text);
    *serial = text;
    return 0;
}

int IdentityQueries::GetSerialGenerationClass(int* generationClass) {
    if (RequireOutputs(session_, {generationClass}) != 0) return kResultFailed;
    std::string serial;
    if (int r = GetSerialNumber(&serial); r != 0) return r;
    *generationClass = session::SerialGenerationClass(serial);
    return 0;
}

int IdentityQueries::GetModelName(std::string* model) {
    if (RequireOutputs(session_, {model}) != 0) return kResultFailed;
    std::string& cache = session_.caches.modelName;
    if (cache.empty() || cache[0] == '#') {
        std::string data;
        if (int r = GetPrinterData(&data); r != 0) return r;
        cache = TrimmedBothEnds(data.substr(kModelField * kFieldWidth, kFieldWidth));
    }
    *model = cache;
    return 0;
}

int IdentityQueries::GetFiscalGeneration() {
    std::string model;
    if (GetModelName(&model) != 0) return 0;
    return GenerationOfModel(model);
}

int IdentityQueries::GetFirmwareBuild(std::string* build, int* keyBlockAnswered) {
    if (RequireOutputs(session_, {build, keyBlockAnswered}) != 0) return kResultFailed;
    // The connection keeps the build: its own steps need it before any query runs. The second
    // command set's answer is cut to the three characters of the build, whatever its length.
    return session_.connection.GetFirmwareBuild(*build, *keyBlockAnswered);
}

int IdentityQueries::ReadFirmwareNumber() { return session_.connection.ReadFirmwareNumber(); }

int IdentityQueries::GetEcfNationalCode(std::string* code, std::string* fileName) {
    session::InterfaceCore& s = session_;
    if (s.connection.state.firmwareNumber == -1) {
        if (int r = ReadFirmwareNumber(); r != 0) return r;
    }
    std::string data;
    if (int r = GetPrinterData(&data); r != 0) return r;
    const std::string model = TrimmedBothEnds(data.substr(kModelField * kFieldWidth, kFieldWidth));
    const std::string national(NationalEcfCodeOf(s.connection.state.firmwareNumber, model));
    if (code != nullptr) *code = national;
    if (fileName != nullptr) {
        std::string date, time;
        if (int r = StatusQueries(s).GetPrinterDateTime(&date, &time); r != 0) return r;
        // YYYYMMDD: day, month, then the year.
        *fileName = national + data.substr(kFieldWidth - 14, 14) + date.substr(6, 2) +
                    date.substr(4, 2) + date.substr(0, 4) + ".txt";
    }
    return 0;
}

int IdentityQueries::SupportsTaggedJournalReport(int* supported) {
    session::InterfaceCore& s = session_;
    if (RequireOutputs(s, {supported}) != 0) return kResultFailed;
    if (s.connection.state.firmwareNumber == -1) {
        if (int r = ReadFirmwareNumber(); r != 0) return r;
    }
    char& known = s.caches.taggedJournalSupport;
    if (s.connection.state.firmwareNumber < firmware::kTaggedJournal) {
        known = 'F';
    } else if (known == '#') {
        if (!s.connection.UsesNativeProtocol())
            return DkrEcfBranchMissing(s, "SupportsTaggedJournalReport");
        CommandParams params;
        params.text.push_back(Format("%04d", s.generationClassLimit));
        CommandReply reply;
        const int r = NativeOutcome(
            RunNativeCommand(s, cat::kNativeQueryGroup, cat::kNativeTagSupport, params, reply),
            reply, false);
        if (r != 0) return kResultFailed;
        if (RequireSlots(s, reply, 1, "SupportsTaggedJournalReport") != 0) return kResultFailed;
        known = DecimalValue(Slot(reply, 0)) >= 1 ? 'T' : 'F';
    }
    *supported = known == 'T' ? 1 : 0;
    return 0;
}

}  // namespace queries
