/*
 * Loads, saves and dumps the interface configuration held in an InterfaceConfig. The values come
 * from the XML file found in the first search folder that has a loadable one, or else from the
 * registry key. One table of field definitions, each pairing an element or registry name with the
 * member it fills, drives XML reading, registry reading, writing back and the dump; the field's
 * kind decides how text and numbers convert. Load records config.source, and SaveKey then writes
 * either one registry value or the whole XML file, after which AfterSave may prepare the sales
 * journal through the hooks.
 */
#include "core/config_store.h"

#include <climits>
#include <pugixml.hpp>

#include "core/call_log.h"
#include "core/text_helpers.h"
#include "platform/fs.h"
#include "platform/host.h"
#include "platform/registry.h"

namespace core {
namespace {

// Decides how a field converts text and numbers, and which of FieldDef's three member pointers it
// uses.
enum class FieldKind { Switch, Level, Number, Text };

// Only the member pointer matching kind is set (byteField for Switch and Level, intField for
// Number, textField for Text); the other two are null.
struct FieldDef {
    const char* name;
    FieldKind kind;
    uint8_t InterfaceConfig::*byteField;
    int32_t InterfaceConfig::*intField;
    std::string InterfaceConfig::*textField;
};

constexpr FieldDef Switch(const char* name, uint8_t InterfaceConfig::*field) {
    return {name, FieldKind::Switch, field, nullptr, nullptr};
}
constexpr FieldDef Number(const char* name, int32_t InterfaceConfig::*field) {
    return {name, FieldKind::Number, nullptr, field, nullptr};
}

// The FISCAL elements in the order a file lists them; each is read by its name wherever it stands.
const FieldDef kFiscalFields[] = {
    Number("Version", &InterfaceConfig::Version),
    Switch("CAT52", &InterfaceConfig::CAT52),
    Switch("EAD", &InterfaceConfig::EAD),
    {"Log", FieldKind::Level, &InterfaceConfig::Log, nullptr, nullptr},
    Switch("MG_MinasLegal", &InterfaceConfig::MG_MinasLegal),
    Switch("PAFECF", &InterfaceConfig::PAFECF),
    {"Path", FieldKind::Text, nullptr, nullptr, &InterfaceConfig::Path},
    Switch("RJ_CupomMania", &InterfaceConfig::RJ_CupomMania),
    Switch("RJ_SSER_16", &InterfaceConfig::RJ_SSER_16),
    Switch("SINTEGRA", &InterfaceConfig::SINTEGRA),
    Switch("SpreadDownload", &InterfaceConfig::SpreadDownload),
    Number("FlagTV", &InterfaceConfig::FlagTV),
    Number("HorariodeVerao", &InterfaceConfig::HorariodeVerao),
    Number("Port", &InterfaceConfig::Port),
    Switch("PortAuto", &InterfaceConfig::PortAuto),
    Switch("RZ_Automatica", &InterfaceConfig::RZ_Automatica),
    Number("Speed", &InterfaceConfig::Speed),
    Switch("NaoCompactarLog", &InterfaceConfig::NaoCompactarLog),
    Switch("BlockRegister", &InterfaceConfig::BlockRegister),
    Switch("EmulaCMC7", &InterfaceConfig::EmulaCMC7),
    Switch("TrocaTabelaPgto", &InterfaceConfig::TrocaTabelaPgto),
    Switch("SetLocaleParcial", &InterfaceConfig::SetLocaleParcial),
};

// The signature's key files: read from FISCAL like the settings above, and never written back.
struct KeyFileDef {
    const char* name;
    std::string InterfaceConfig::*field;
};
const KeyFileDef kKeyFileFields[] = {
    {kConfigEadPrivateKey, &InterfaceConfig::EAD_ChavePrivada},
    {kConfigEadPublicKey, &InterfaceConfig::EAD_ChavePublica},
    {kConfigPrinterBlockKey, &InterfaceConfig::DS_ChavePrivada},
    {kConfigJournalIntegrityMask, &InterfaceConfig::JournalIntegrityMask},
};

// Fields are told apart by member pointer, not name. Version is never read from the registry or
// written back to XML. BlockRegister may be read, but it is never written and never dumped.
bool IsVersion(const FieldDef& f) { return f.intField == &InterfaceConfig::Version; }
bool IsBlockRegister(const FieldDef& f) { return f.byteField == &InterfaceConfig::BlockRegister; }

// Save-one-key number -> element / registry value name.
const char* const kKeyNames[] = {
    nullptr,
    "Log",
    "HorariodeVerao",
    "SpreadDownload",
    "SINTEGRA",
    "EAD",
    "CAT52",
    "RJ_SSER_16",
    "RJ_CupomMania",
    "MG_MinasLegal",
    "PAFECF",
    "Path",
    "RZ_Automatica",
    "Speed",
    "Port",
    "NaoCompactarLog",
    "FlagTV",
    "PortAuto",
    "EmulaCMC7",
    "TrocaTabelaPgto",
    "SetLocaleParcial",
};

// Linear search by exact, case-sensitive name; returns null when no field has that name.
const FieldDef* FieldByName(std::string_view name) {
    for (const FieldDef& f : kFiscalFields) {
        if (name == f.name) return &f;
    }
    return nullptr;
}

// Texts from the file and from the registry are both held to kConfigTextMax bytes.
std::string Cut(std::string text) {
    if (text.size() > kConfigTextMax) text.resize(kConfigTextMax);
    return text;
}

// Number a field is written as: switches 0/1, the log level as a signed byte.
int32_t StoredNumber(const InterfaceConfig& c, const FieldDef& f) {
    // Example: a Level byte 0xFF is stored as -1, and a Switch byte 7 is stored as 1.
    switch (f.kind) {
        case FieldKind::Switch:
            return (c.*f.byteField) != 0 ? 1 : 0;
        case FieldKind::Level:
            return static_cast<int8_t>(c.*f.byteField);
        case FieldKind::Number:
            return c.*f.intField;
        case FieldKind::Text:
            break;
    }
    return 0;
}

// The text a text field is saved as: Path's configured text while a fallback stands in for it.
const std::string& SavedText(const InterfaceConfig& c, const FieldDef& f) {
    // While configuredPath is set, saving writes it, so the fallback held in Path never replaces
    // the configured text in the file or the registry.
    if (f.textField == &InterfaceConfig::Path && c.configuredPath) return *c.configuredPath;
    return c.*f.textField;
}

void ApplyNumber(InterfaceConfig& c, const FieldDef& f, int32_t value) {
    switch (f.kind) {
        case FieldKind::Switch:
            c.*f.byteField = value != 0 ? 1 : 0;
            break;
        case FieldKind::Level:
            // Only the low byte is kept: -1 stores 0xFF, and 300 stores 0x2C.
            c.*f.byteField = static_cast<uint8_t>(value & 0xFF);
            break;
        case FieldKind::Number:
            c.*f.intField = value;
            break;
        case FieldKind::Text:
            // A registry number found under a text field such as Path is kept as its decimal text.
            c.*f.textField = std::to_string(value);
            break;
    }
}

void ApplyText(InterfaceConfig& c, const FieldDef& f, const std::string& text) {
    if (f.kind == FieldKind::Text) {
        c.*f.textField = Cut(text);
    } else {
        // Non-text fields are parsed by ConfigDecimalValue, so an element "12abc" gives 12 and an
        // empty one gives 0.
        ApplyNumber(c, f, ConfigDecimalValue(text));
    }
}

// ---- XML ---------------------------------------------------------------------------------------
// The file's bytes are the host code page's texts. It is parsed as Latin-1 so that every byte maps
// to one character and back, whatever the declaration says, and saved the same way.

constexpr unsigned kParseFlags =
    pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_ws_pcdata |
    pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;

// pugixml returns element texts as UTF-8 even though the file was parsed as Latin-1; this turns
// each code point back into one byte. Example: C3 A9 becomes 0xE9. A code point above 0xFF becomes
// '?'. A sequence broken by a non-continuation byte ends early, keeping the bits gathered so far.
std::string Utf8ToBytes(const char* text) {
    std::string out;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned cp;
        int extra;
        if (*p < 0x80) {
            cp = *p;
            extra = 0;
        } else if ((*p & 0xE0) == 0xC0) {
            cp = *p & 0x1F;
            extra = 1;
        } else if ((*p & 0xF0) == 0xE0) {
            cp = *p & 0x0F;
            extra = 2;
        } else {
            cp = *p & 0x07;
            extra = 3;
        }
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i, ++p) cp = (cp << 6) | (*p & 0x3F);
        out.push_back(cp <= 0xFF ? static_cast<char>(cp) : '?');
    }
    return out;
}

// The inverse, used when saving: bytes below 0x80 stay, and 0xE9 becomes C3 A9, so every host byte
// comes back out of the Latin-1 save as itself.
std::string BytesToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        auto b = static_cast<unsigned char>(ch);
        if (b < 0x80) {
            out.push_back(ch);
        } else {
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Records the file's layout as LoadXml found it, so that SaveXml writes back the same BOM, line
// ending and final newline.
struct XmlFile {
    pugi::xml_document doc;
    bool bom = false;
    // The parser keeps no text between the nodes outside the root element; they are written one
    // per line with the file's own line ending.
    std::string eol = "\n";
    bool trailingEol = true;
};

// Missing means there is no regular file at the path and gives no reason. Failed always fills one
// in.
enum class XmlLoad { Loaded, Missing, Failed };

XmlLoad LoadXml(const std::string& path, XmlFile& file, std::string& reason) {
    if (!platform::IsRegularFile(path)) return XmlLoad::Missing;
    std::string content;
    if (!platform::ReadWholeFile(path, content)) {
        reason = "InterfaceTavro.xml ignorado (" + path + "): arquivo nao pode ser lido";
        return XmlLoad::Failed;
    }
    std::string_view body = content;
    file.bom = body.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (file.bom) body.remove_prefix(kUtf8Bom.size());
    // A single CRLF anywhere in the file makes every separator written back CRLF.
    file.eol = body.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    file.trailingEol = !body.empty() && body.back() == '\n';
    pugi::xml_parse_result r =
        file.doc.load_buffer(body.data(), body.size(), kParseFlags, pugi::encoding_latin1);
    if (!r) {
        reason = "InterfaceTavro.xml ignorado (" + path + "): " + r.description() + " na posicao " +
                 std::to_string(static_cast<long long>(r.offset) + (file.bom ? 3 : 0));
        return XmlLoad::Failed;
    }
    return XmlLoad::Loaded;
}

// Collects pugixml's output in memory so the file can be written in one atomic step.
class StringWriter : public pugi::xml_writer {
public:
    std::string text;
    void write(const void* data, size_t size) override {
        text.append(static_cast<const char*>(data), size);
    }
};

bool SaveXml(const std::string& path, const XmlFile& file) {
    StringWriter w;
    if (file.bom) w.text.append(kUtf8Bom);
    // Top-level nodes (declaration, comments, root) are printed one at a time with the recorded
    // line ending between them, because the parser kept no text between them.
    for (pugi::xml_node n = file.doc.first_child(); n; n = n.next_sibling()) {
        if (n != file.doc.first_child()) w.text += file.eol;
        // parse_ws_pcdata kept the whitespace inside the root and format_raw adds none, so the
        // layout within the root comes back as it was read.
        n.print(w, "\t", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_latin1);
    }
    if (file.trailingEol) w.text += file.eol;
    // The file holds the e-mail password: the atomic write keeps the access rights of the old one.
    return platform::WriteFileAtomically(path, w.text);
}

// The first child element of a name, wherever it stands among its siblings: a file whose
// elements are in another order than the one the format lists reads the same, and its later
// elements of the same name are not read.
pugi::xml_node Child(pugi::xml_node parent, const char* name) {
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == name) return n;
    }
    return {};
}

// Every element text is read this way: converted from UTF-8 back to host bytes, then cut to
// kConfigTextMax.
std::string ElementText(pugi::xml_node n) { return Cut(Utf8ToBytes(n.text().get())); }

// Both steps use Child, so only the first top-level TAVRO and its first FISCAL count.
bool FindFiscal(XmlFile& file, pugi::xml_node& fiscal) {
    pugi::xml_node root = Child(file.doc, "TAVRO");
    if (!root) return false;
    fiscal = Child(root, "FISCAL");
    return static_cast<bool>(fiscal);
}

// Each element that is present overrides its member, and an absent one leaves the member
// unchanged. RequerAutenticacao becomes 1 only for a value above 0, so "-1" or non-numeric text
// gives 0.
void ReadEmail(pugi::xml_node email, InterfaceConfig& c) {
    if (auto n = Child(email, "ServidorSMTP")) c.ServidorSMTP = ElementText(n);
    if (auto n = Child(email, "Port")) c.emailPort = ConfigDecimalValue(ElementText(n));
    if (auto n = Child(email, "UserNameLogin")) c.UserNameLogin = ElementText(n);
    if (auto n = Child(email, "Senha")) c.Senha = ElementText(n);
    if (auto n = Child(email, "RequerAutenticacao"))
        c.RequerAutenticacao = ConfigDecimalValue(ElementText(n)) > 0 ? 1 : 0;
    if (auto n = Child(email, "EmailFrom")) c.EmailFrom = ElementText(n);
    if (auto n = Child(email, "EmailTo")) c.EmailTo = ElementText(n);
}

// reasons may be null, in which case a rejected row is dropped without a message. Elements missing
// from a row leave that entry's members unchanged.
void ReadInstalments(pugi::xml_node table, InterfaceConfig& c, std::vector<std::string>* reasons) {
    for (pugi::xml_node row : table.children("PARCELA")) {
        if (row.type() != pugi::node_element) continue;
        // A row without NUMERO fills the first entry, index 0.
        int index = 0;
        if (auto n = Child(row, "NUMERO")) {
            int32_t numero = ConfigDecimalValue(ElementText(n));
            // The table has 24 entries; a row naming another one is left out rather than written
            // over whatever lies next to the table.
            if (numero < 1 || numero > kInstalmentCount) {
                if (reasons) {
                    reasons->push_back("InterfaceTavro.xml: PARCELA com NUMERO " +
                                       std::to_string(numero) + " fora de 1..24 ignorada");
                }
                continue;
            }
            index = numero - 1;
        }
        InstalmentEntry& e = c.PARCELA[static_cast<size_t>(index)];
        if (auto n = Child(row, "PAGAMENTO")) e.PAGAMENTO = ConfigDecimalValue(ElementText(n));
        if (auto n = Child(row, "ATRASO")) e.ATRASO = ConfigDecimalValue(ElementText(n));
        if (auto n = Child(row, "EXPULSAR")) {
            std::string t = ElementText(n);
            // EXPULSAR becomes 0 only for text starting with B or b. Any other text, including an
            // empty one, gives 1.
            e.EXPULSAR = (!t.empty() && (t[0] == 'B' || t[0] == 'b')) ? 0 : 1;
        }
    }
}

std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        if (!out.empty()) out += "; ";
        out += p;
    }
    return out;
}

// Each dump item goes on its own line, indented by 17 blanks.
void AppendItem(std::string& out, const std::string& item) {
    out += '\n';
    out.append(17, ' ');
    out += item;
}

std::string Fmt(const char* label, long long value) {
    return std::string(label) + ": " + std::to_string(value);
}
std::string Fmt(const char* label, const std::string& value) {
    return std::string(label) + ": " + value;
}

}  // namespace

// Skips leading blanks and \t through \r, takes one optional sign, then reads digits up to the
// first other character. Text with no digits gives 0.
int32_t ConfigDecimalValue(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        // Holding the magnitude at INT_MAX + 1 keeps long long from overflowing and still lets
        // "-2147483648" come out as INT_MIN. "99999999999" gives INT_MAX and "-99999999999" gives
        // INT_MIN.
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int32_t>(value);
}

// ---- search folders ----------------------------------------------------------------------------

void ConfigStore::SetSearchFolders(std::string hostFolder, std::string currentFolder,
                                   std::string rootFolder) {
    // Three empty folders restore the default search. Any other call keeps all three as given, and
    // ReadXml skips an empty one among them.
    if (hostFolder.empty() && currentFolder.empty() && rootFolder.empty()) {
        folders_.clear();
    } else {
        folders_ = {std::move(hostFolder), std::move(currentFolder), std::move(rootFolder)};
    }
}

std::vector<std::string> ConfigStore::SearchFolders() const {
    if (!folders_.empty()) return folders_;
    // The defaults, in order of precedence, are the host executable's folder, the current
    // directory and the root.
    return {platform::ParentFolder(platform::HostExecutablePath()), platform::CurrentDirectory(),
            std::string(1, platform::kPathSeparator)};
}

// The first search folder is the only one WriteXml writes to; if it is empty, every XML save
// fails.
std::string ConfigStore::HostFolder() const { return SearchFolders().front(); }

// ---- load --------------------------------------------------------------------------------------

std::string ConfigStore::Load(InterfaceConfig& config) {
    std::vector<std::string> reasons;
    // A file of another version is rewritten at once with the values just read, in their stored
    // form. For example, a switch written "yes" is read as 0 and saved back as "0". Version itself
    // is never written.
    if (ReadXml(config, &reasons) == 1) {
        std::string why;
        if (config.Version != kConfigCurrentVersion && !WriteXml(config, &why)) {
            reasons.push_back("InterfaceTavro.xml de outra versao nao regravado: " + why);
        }
    } else {
        // The registry is used only when no XML file with TAVRO/FISCAL was read. An oversized
        // registry file is reported first.
        if (std::string problem = RegistryProblem(registry_); !problem.empty())
            reasons.push_back(std::move(problem));
        if (!ReadRegistry(config))
            reasons.push_back("Valores ausentes do registro nao gravados (" + registry_.File() +
                              ")");
    }
    // All problems met along the way come back as one text separated by "; ", which is empty when
    // there were none.
    return Join(reasons);
}

int ConfigStore::ReadXml(InterfaceConfig& config, std::vector<std::string>* reasons) {
    XmlFile file;
    std::string path;
    bool loaded = false;
    // The first folder whose file loads wins. A broken file is reported, and the search moves on
    // to the next folder.
    for (const std::string& folder : SearchFolders()) {
        if (folder.empty()) continue;
        path = platform::JoinPath(folder, kConfigFileName);
        std::string reason;
        XmlLoad r = LoadXml(path, file, reason);
        if (r == XmlLoad::Loaded) {
            loaded = true;
            break;
        }
        if (r == XmlLoad::Failed && reasons) reasons->push_back(reason);
    }
    if (!loaded) {
        // source 0 sends later saves to the registry.
        config.source = 0;
        return 0;
    }
    config.source = 1;
    // These are cleared before reading, so the dump shows the EMAIL and REDE sections only when
    // this file has them.
    config.emailPresent = 0;
    config.copiaRedePresent = 0;
    pugi::xml_node fiscal;
    if (!FindFiscal(file, fiscal)) {
        if (reasons) reasons->push_back("InterfaceTavro.xml sem TAVRO/FISCAL (" + path + ")");
        return 0;
    }
    // Only elements that are present change config; absent ones keep the values it already held.
    for (const FieldDef& f : kFiscalFields) {
        if (pugi::xml_node n = Child(fiscal, f.name)) ApplyText(config, f, ElementText(n));
    }
    // The key files and the integrity mask have no FieldDef, so they are read here but never
    // written back or dumped.
    for (const KeyFileDef& k : kKeyFileFields) {
        if (pugi::xml_node n = Child(fiscal, k.name)) config.*k.field = ElementText(n);
    }
    if (pugi::xml_node email = Child(fiscal, "EMAIL")) {
        config.emailPresent = 1;
        ReadEmail(email, config);
    }
    if (pugi::xml_node rede = Child(fiscal, "COPIAREDE")) {
        config.copiaRedePresent = 1;
        if (pugi::xml_node n = Child(rede, "CAMINHO")) config.CAMINHO = ElementText(n);
    }
    if (pugi::xml_node table = Child(fiscal, "AUTENTICA_PARCELAS"))
        ReadInstalments(table, config, reasons);
    return 1;
}

// Writes only into the host folder's file. That file is loaded again first, so comments, element
// order and every element without a FieldDef stay as they are.
bool ConfigStore::WriteXml(const InterfaceConfig& config, std::string* why) {
    auto fail = [why](std::string text) {
        if (why) *why = std::move(text);
        return false;
    };
    const std::string folder = HostFolder();
    if (folder.empty()) return fail("pasta do programa desconhecida");
    const std::string path = platform::JoinPath(folder, kConfigFileName);
    XmlFile file;
    std::string reason;
    switch (LoadXml(path, file, reason)) {
        case XmlLoad::Loaded:
            break;
        case XmlLoad::Missing:
            // The values came from a file in another folder, which saves never reach.
            return true;
        case XmlLoad::Failed:
            return fail(reason);
    }
    pugi::xml_node fiscal;
    if (!FindFiscal(file, fiscal)) return fail(path + " sem TAVRO/FISCAL");
    for (const FieldDef& f : kFiscalFields) {
        // Version and BlockRegister keep whatever the file holds.
        if (IsVersion(f) || IsBlockRegister(f)) continue;
        pugi::xml_node n = Child(fiscal, f.name);
        // An element the file lacks is not added, so that setting cannot be saved to XML.
        if (!n) continue;
        if (f.kind == FieldKind::Text) {
            // The text goes through BytesToUtf8 because pugixml holds texts as UTF-8 and turns
            // them back into Latin-1 bytes when saving.
            n.text().set(BytesToUtf8(SavedText(config, f)).c_str());
        } else {
            n.text().set(std::to_string(StoredNumber(config, f)).c_str());
        }
    }
    if (!SaveXml(path, file)) return fail(path + " nao pode ser gravado");
    return true;
}

// ---- registry ----------------------------------------------------------------------------------

bool ConfigStore::ReadRegistry(InterfaceConfig& config) {
    // Collects the values the registry lacks and writes them together at the end, so a fresh key
    // receives every setting with the value config already had.
    platform::RegistryBatch missing(registry_);
    for (const FieldDef& f : kFiscalFields) {
        if (IsVersion(f)) continue;
        platform::RegistryValue v;
        // The stored value's type, not the field's kind, picks the conversion. A text "5" under
        // Speed is parsed, and a number under Path becomes its decimal text.
        if (registry_.Read(f.name, v)) {
            if (v.type == platform::RegistryType::Number) {
                ApplyNumber(config, f, v.number);
            } else {
                ApplyText(config, f, v.text);
            }
        } else if (!IsBlockRegister(f)) {
            if (f.kind == FieldKind::Text) {
                missing.SetText(f.name, SavedText(config, f));
            } else {
                missing.SetNumber(f.name, StoredNumber(config, f));
            }
        }
    }
    for (const KeyFileDef& k : kKeyFileFields) {
        platform::RegistryValue v;
        // The key files are only read here; a number stored under one of their names becomes its
        // decimal text.
        if (registry_.Read(k.name, v)) {
            config.*k.field =
                Cut(v.type == platform::RegistryType::Text ? v.text : std::to_string(v.number));
        }
    }
    // false only means the missing values could not be written; a value that cannot be read is
    // treated as missing.
    return missing.Commit();
}

bool ConfigStore::WriteRegistryKey(const InterfaceConfig& config, int key) {
    // A number outside 1..20 saves nothing and counts as success, as does a name that no field
    // has.
    if (key < 1 || key > 20) return true;
    // kKeyNames is indexed directly by the ConfigKey number; its slot 0 is null and is never
    // reached.
    const FieldDef* f = FieldByName(kKeyNames[key]);
    if (!f) return true;
    if (f->kind == FieldKind::Text) return registry_.WriteText(f->name, SavedText(config, *f));
    return registry_.WriteNumber(f->name, StoredNumber(config, *f));
}

// With an XML source, the whole file is rewritten from config whichever key was asked for. With
// the registry, only that key's value is written.
bool ConfigStore::SaveKey(InterfaceConfig& config, int key) {
    std::string why;
    bool saved;
    if (config.source == 0) {
        saved = WriteRegistryKey(config, key);
        if (!saved) why = "registro " + registry_.File() + " nao pode ser gravado";
    } else {
        saved = WriteXml(config, &why);
    }
    if (!saved && hooks.saveFailed) {
        // The failure hook gets the key's name, or "?" for a number outside 1..20, followed by the
        // reason.
        const char* name = key >= 1 && key <= 20 ? kKeyNames[key] : "?";
        hooks.saveFailed(std::string("ERRO: configuracao ") + name + " nao gravada: " + why);
    }
    // Runs whether or not the save succeeded.
    AfterSave(config);
    return saved;
}

void ConfigStore::AfterSave(const InterfaceConfig& config) {
    // Acts only when one of CAT52, PAFECF, SINTEGRA or RJ_SSER_16 is set and the hook reports that
    // the connection changed.
    if (!(config.CAT52 || config.PAFECF || config.SINTEGRA || config.RJ_SSER_16)) return;
    if (!hooks.connectionChanged || !hooks.connectionChanged()) return;
    if (!hooks.buildPathsForConnectedPrinter) return;
    DataFolderPaths paths;
    // A non-zero result returns without clearing the change flag, so the next save tries again.
    if (hooks.buildPathsForConnectedPrinter(paths) != 0) return;
    if (hooks.prepareSalesJournal) {
        hooks.prepareSalesJournal(
            paths, platform::JoinPath(paths.szTempFilesTavroPrinterPath, "temp_ctp.dat"));
    }
    if (hooks.clearConnectionChanged) hooks.clearConnectionChanged();
}

bool IsSecretSetting(std::string_view name) {
    // A name padded with blanks or tabs still names the secret to whoever reads it back (an
    // application's own trimming, a registry editor), so it is masked all the same.
    constexpr std::string_view kBlanks = " \t\r\n\v\f";
    // Example: " senha\t" trims to "senha" and matches "Senha". An all-blank name matches nothing,
    // and the public key is not treated as a secret.
    const size_t first = name.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) return false;
    name = name.substr(first, name.find_last_not_of(kBlanks) - first + 1);
    const auto same = [&](std::string_view secret) {
        if (secret.size() != name.size()) return false;
        for (size_t i = 0; i < secret.size(); ++i) {
            if (ToLowerAscii(static_cast<unsigned char>(name[i])) !=
                ToLowerAscii(static_cast<unsigned char>(secret[i])))
                return false;
        }
        return true;
    };
    return same("Senha") || same(kConfigJournalIntegrityMask) || same(kConfigEadPrivateKey) ||
           same(kConfigPrinterBlockKey);
}

std::string RegistryProblem(const platform::RegistryKey& key) {
    // Only an oversized registry file counts as a problem. The file name is escaped because the
    // text goes into a log line.
    if (!key.Oversized()) return {};
    return "ERRO: arquivo do registro com mais de " +
           std::to_string(platform::kRegistryFileMaxBytes) + " bytes, nao lido nem gravado (" +
           Escaped(key.File()) + ")";
}

int ReadRegistryValue(const platform::RegistryKey& key, std::string_view name, std::string& out,
                      int kind) {
    platform::RegistryValue v;
    // Returns 1 when the value is absent, leaving out unchanged, and 0 otherwise.
    if (!key.Read(name, v)) return 1;
    const bool isText = v.type == platform::RegistryType::Text;
    // Kinds 2 and 3 read as numbers, so a stored text " 42x" comes back as "42". Any other kind
    // returns the text cut to kConfigTextMax.
    if (kind == 2 || kind == 3) {
        out = std::to_string(isText ? ConfigDecimalValue(v.text) : v.number);
    } else {
        out = Cut(isText ? v.text : std::to_string(v.number));
    }
    return 0;
}

int WriteRegistryValue(const platform::RegistryKey& key, std::string_view name,
                       std::string_view text, int kind) {
    if (kind == 2 || kind == 3) {
        // Kinds 2 and 3 store the text's decimal value as a number, so "abc" is stored as 0.
        key.WriteNumber(name, ConfigDecimalValue(text));
    } else {
        // The value ends at the text's terminator, as a C string would.
        key.WriteText(name, text.substr(0, text.find('\0')));
    }
    return 0;
}

// ---- dump --------------------------------------------------------------------------------------

std::string FormatConfigDump(const InterfaceConfig& c) {
    // The heading says where the values came from.
    std::string out = c.source == 1 ? "XML Values" : "Register Values";
    for (const FieldDef& f : kFiscalFields) {
        if (IsBlockRegister(f)) continue;
        switch (f.kind) {
            case FieldKind::Switch:
            // Level shares the Switch output, so the dump shows any non-zero log level as 1.
            case FieldKind::Level:
                AppendItem(out, Fmt(f.name, (c.*f.byteField) != 0 ? 1 : 0));
                break;
            case FieldKind::Number:
                AppendItem(out, Fmt(f.name, c.*f.intField));
                break;
            case FieldKind::Text:
                AppendItem(out, Fmt(f.name, c.*f.textField));
                break;
        }
    }
    if (c.emailPresent == 1) {
        AppendItem(out, "EMAIL:");
        AppendItem(out, Fmt("      ServidorSMTP", c.ServidorSMTP));
        AppendItem(out, Fmt("      Port", c.emailPort));
        AppendItem(out, Fmt("      UserNameLogin", c.UserNameLogin));
        // The password is always shown masked, unlike the other email values.
        AppendItem(out, std::string("      Senha: ") + kMaskedSecret);
        AppendItem(out, Fmt("      RequerAutenticacao", c.RequerAutenticacao));
        AppendItem(out, Fmt("      EmailFrom", c.EmailFrom));
        AppendItem(out, Fmt("      EmailTo", c.EmailTo));
    }
    if (c.copiaRedePresent == 1) {
        AppendItem(out, "REDE:");
        AppendItem(out, Fmt("      CAMINHO", c.CAMINHO));
    }
    return out;
}

void DumpConfigToLog(const InterfaceConfig& config,
                     const std::function<void(const std::string& line)>& writeLine) {
    // Nothing is written when Log is 0 or no writer is given.
    if (config.Log == 0 || !writeLine) return;
    writeLine(FormatConfigDump(config));
}

}  // namespace core
