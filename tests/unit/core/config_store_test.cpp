/*
 * Tests how ConfigStore fills an InterfaceConfig record from an XML file found by folder search
 * or, when there is none, from a file-backed registry, and how SaveKey writes settings back to
 * whichever source the load used. Every fixture test runs in a fresh temporary folder with host,
 * current and root subfolders given to SetSearchFolders. An environment variable points the
 * registry at a file under that folder, so the tests never touch real settings. Load returns a
 * reason text that is empty on success, and the tests check both the record and the exact bytes
 * left on disk. The standalone tests cover the decimal reader, the dump text, the post-save hook
 * sequence and arbitrary registry values.
 */
#include "core/config_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/registry.h"
#include "platform/staged_file.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"
#include "unit/platform/counting_registry_writer.h"

namespace core {
namespace {

// CRLF line ends, an XML comment, an encoding declaration and a byte above 0x7F in Path let
// byte-exact comparisons show that saves keep layout and bytes. Its three PARCELA rows are one
// with NUMERO 3, one with no NUMERO, and one with NUMERO 24 but no ATRASO.
const char kFullDocument[] =
    "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\r\n"
    "<!-- configuracao da loja -->\r\n"
    "<TAVRO>\r\n"
    "\t<FISCAL>\r\n"
    "\t\t<Version>100</Version>\r\n"
    "\t\t<CAT52>5</CAT52>\r\n"
    "\t\t<EAD>abc</EAD>\r\n"
    "\t\t<Log>258</Log>\r\n"
    "\t\t<MG_MinasLegal>1</MG_MinasLegal>\r\n"
    "\t\t<PAFECF>0</PAFECF>\r\n"
    "\t\t<Path>/dados/S\xE3o Paulo/</Path>\r\n"
    "\t\t<RJ_CupomMania>1</RJ_CupomMania>\r\n"
    "\t\t<RJ_SSER_16>1</RJ_SSER_16>\r\n"
    "\t\t<SINTEGRA>1</SINTEGRA>\r\n"
    "\t\t<SpreadDownload>1</SpreadDownload>\r\n"
    "\t\t<FlagTV>2</FlagTV>\r\n"
    "\t\t<HorariodeVerao>1</HorariodeVerao>\r\n"
    "\t\t<Port>3</Port>\r\n"
    "\t\t<PortAuto>1</PortAuto>\r\n"
    "\t\t<RZ_Automatica>1</RZ_Automatica>\r\n"
    "\t\t<Speed>115200</Speed>\r\n"
    "\t\t<NaoCompactarLog>1</NaoCompactarLog>\r\n"
    "\t\t<BlockRegister>1</BlockRegister>\r\n"
    "\t\t<EmulaCMC7>1</EmulaCMC7>\r\n"
    "\t\t<TrocaTabelaPgto>0</TrocaTabelaPgto>\r\n"
    "\t\t<SetLocaleParcial>1</SetLocaleParcial>\r\n"
    "\t\t<EMAIL>\r\n"
    "\t\t\t<ServidorSMTP>smtp.exemplo.com.br</ServidorSMTP>\r\n"
    "\t\t\t<Port>587</Port>\r\n"
    "\t\t\t<UserNameLogin>loja</UserNameLogin>\r\n"
    "\t\t\t<Senha>s3gr3d0</Senha>\r\n"
    "\t\t\t<RequerAutenticacao>1</RequerAutenticacao>\r\n"
    "\t\t\t<EmailFrom>loja@exemplo.com.br</EmailFrom>\r\n"
    "\t\t\t<EmailTo>contador@exemplo.com.br</EmailTo>\r\n"
    "\t\t</EMAIL>\r\n"
    "\t\t<COPIAREDE><CAMINHO>/mnt/rede/</CAMINHO></COPIAREDE>\r\n"
    "\t\t<AUTENTICA_PARCELAS>\r\n"
    "\t\t\t<PARCELA><NUMERO>3</NUMERO><PAGAMENTO>30</PAGAMENTO><ATRASO>5</ATRASO><EXPULSAR>b</"
    "EXPULSAR></PARCELA>\r\n"
    "\t\t\t<PARCELA><PAGAMENTO>10</PAGAMENTO><ATRASO>1</ATRASO><EXPULSAR>x</EXPULSAR></PARCELA>\r\n"
    "\t\t\t<PARCELA><NUMERO>24</NUMERO><PAGAMENTO>240</PAGAMENTO><EXPULSAR>Bloquear</EXPULSAR></"
    "PARCELA>\r\n"
    "\t\t</AUTENTICA_PARCELAS>\r\n"
    "\t</FISCAL>\r\n"
    "</TAVRO>\r\n";

// Wraps a FISCAL body, placed exactly as given, in the root and FISCAL elements with LF line ends,
// so each test controls the element order.
std::string Document(const std::string& fiscalBody) {
    return "<TAVRO>\n<FISCAL>\n" + fiscalBody + "</FISCAL>\n</TAVRO>\n";
}

using testsupport::ScopedEnv;

class ConfigStoreTest : public ::testing::Test {
protected:
    // The folders must exist and the registry variable must be set before the store is configured
    // or used, so every registry access lands in this test's folder.
    void SetUp() override {
        dir_ = tmp_.Path();
        host_ = dir_ + "/host";
        cwd_ = dir_ + "/cwd";
        root_ = dir_ + "/root";
        for (const std::string& d : {host_, cwd_, root_}) std::filesystem::create_directories(d);
        // The reg folder is not created here. Tests remove it to start from an empty registry,
        // which the next Load fills with defaults.
        env_.emplace("TAVRO_REGISTRY_FILE", dir_ + "/reg/InterfaceTavro.reg");
        store_.SetSearchFolders(host_, cwd_, root_);
    }
    // Restores the environment variable before the fixture's members are destroyed.
    void TearDown() override { env_.reset(); }

    // All three folders use the same file name, so only the folder decides which file the search
    // finds.
    static std::string XmlPath(const std::string& folder) { return folder + "/InterfaceTavro.xml"; }
    static void Put(const std::string& folder, const std::string& content) {
        ASSERT_TRUE(platform::WriteFileAtomically(XmlPath(folder), content));
    }
    static std::string Get(const std::string& path) {
        // A file that cannot be read leaves c empty, so a missing file compares equal to "".
        std::string c;
        platform::ReadWholeFile(path, c);
        return c;
    }
    // name -> "dword:N" or "sz:text"
    static std::map<std::string, std::string> Registry() {
        // Flattens each registry value into a type-prefixed string, so a whole registry compares
        // as one map, and a number stored as text shows up as different from a dword.
        std::map<std::string, std::string> out;
        for (const auto& e : platform::ReadAllRegistryValues()) {
            out[e.name] = e.value.type == platform::RegistryType::Number
                              ? "dword:" + std::to_string(e.value.number)
                              : "sz:" + e.value.text;
        }
        return out;
    }

    // Declared first so the temporary folder outlives env_ and store_, which are destroyed before
    // it.
    testsupport::TempDir tmp_{"tavro-config"};
    std::string dir_, host_, cwd_, root_;
    // Kept optional because the registry path depends on dir_, which SetUp learns only after
    // construction.
    std::optional<ScopedEnv> env_;
    ConfigStore store_;
};

TEST_F(ConfigStoreTest, LoadsEveryValueOfAFullDocument) {
    Put(host_, kFullDocument);
    InterfaceConfig c;
    EXPECT_EQ(store_.Load(c), "");

    // source is 1 when the values came from a file and 0 when they came from the registry, as the
    // registry-only tests show.
    EXPECT_EQ(c.source, 1);
    EXPECT_EQ(c.Version, 100);
    EXPECT_EQ(c.CAT52, 1);  // "5"
    EXPECT_EQ(c.EAD, 0);    // "abc"
    EXPECT_EQ(c.Log, 2);    // 258, low 8 bits
    EXPECT_EQ(c.MG_MinasLegal, 1);
    EXPECT_EQ(c.PAFECF, 0);
    EXPECT_EQ(c.Path, "/dados/S\xE3o Paulo/");  // the file's bytes, whatever its declaration
    EXPECT_EQ(c.RJ_CupomMania, 1);
    EXPECT_EQ(c.RJ_SSER_16, 1);
    EXPECT_EQ(c.SINTEGRA, 1);
    EXPECT_EQ(c.SpreadDownload, 1);
    EXPECT_EQ(c.FlagTV, 2);
    EXPECT_EQ(c.HorariodeVerao, 1);
    EXPECT_EQ(c.Port, 3);
    EXPECT_EQ(c.PortAuto, 1);
    EXPECT_EQ(c.RZ_Automatica, 1);
    EXPECT_EQ(c.Speed, 115200);
    EXPECT_EQ(c.NaoCompactarLog, 1);
    EXPECT_EQ(c.BlockRegister, 1);
    EXPECT_EQ(c.EmulaCMC7, 1);
    EXPECT_EQ(c.TrocaTabelaPgto, 0);
    EXPECT_EQ(c.SetLocaleParcial, 1);

    EXPECT_EQ(c.emailPresent, 1);
    EXPECT_EQ(c.ServidorSMTP, "smtp.exemplo.com.br");
    EXPECT_EQ(c.emailPort, 587);
    EXPECT_EQ(c.UserNameLogin, "loja");
    EXPECT_EQ(c.Senha, "s3gr3d0");
    EXPECT_EQ(c.RequerAutenticacao, 1);
    EXPECT_EQ(c.EmailFrom, "loja@exemplo.com.br");
    EXPECT_EQ(c.EmailTo, "contador@exemplo.com.br");
    EXPECT_EQ(c.copiaRedePresent, 1);
    EXPECT_EQ(c.CAMINHO, "/mnt/rede/");

    // NUMERO 3; a row without NUMERO fills entry 1; NUMERO 24 the last one.
    EXPECT_EQ(c.PARCELA[2].PAGAMENTO, 30);
    EXPECT_EQ(c.PARCELA[2].ATRASO, 5);
    EXPECT_EQ(c.PARCELA[2].EXPULSAR, 0);  // "b"
    EXPECT_EQ(c.PARCELA[0].PAGAMENTO, 10);
    EXPECT_EQ(c.PARCELA[0].EXPULSAR, 1);  // "x"
    EXPECT_EQ(c.PARCELA[23].PAGAMENTO, 240);
    EXPECT_EQ(c.PARCELA[23].ATRASO, 0);
    EXPECT_EQ(c.PARCELA[23].EXPULSAR, 0);  // "Bloquear"
    // No row named entry 2, so it keeps the default EXPULSAR of 1.
    EXPECT_EQ(c.PARCELA[1].EXPULSAR, 1);

    // The registry is not consulted when the file holds the values.
    EXPECT_TRUE(Registry().empty());
}

TEST_F(ConfigStoreTest, MissingElementsKeepTheirDefaults) {
    // The only PARCELA row names NUMERO 2 but has no children, so entry index 1 must keep every
    // default.
    Put(host_,
        Document(
            "<Version>100</Version><CAT52>1</CAT52><EAD>1</EAD>\n"
            "<AUTENTICA_PARCELAS><PARCELA><NUMERO>2</NUMERO></PARCELA></AUTENTICA_PARCELAS>\n"));
    InterfaceConfig c;
    store_.Load(c);
    EXPECT_EQ(c.source, 1);
    EXPECT_EQ(c.CAT52, 1);
    EXPECT_EQ(c.EAD, 1);
    EXPECT_EQ(c.Path, "");
    // TrocaTabelaPgto defaults to 1 and every other flag defaults to 0.
    EXPECT_EQ(c.TrocaTabelaPgto, 1);
    EXPECT_EQ(c.Log, 0);
    EXPECT_EQ(c.emailPresent, 0);
    EXPECT_EQ(c.copiaRedePresent, 0);
    for (const InstalmentEntry& e : c.PARCELA) {
        EXPECT_EQ(e.EXPULSAR, 1);
        EXPECT_EQ(e.PAGAMENTO, 0);
    }
}

// Each element is read by its name wherever it stands among its siblings, in FISCAL and in its
// sections alike, so that a file written in another order than the usual one loses none of its
// settings; of two elements of one name the first holds.
TEST_F(ConfigStoreTest, ElementsAreReadByNameWhereverTheyStand) {
    const std::string email =
        "<EMAIL><ServidorSMTP>smtp</ServidorSMTP><Port>587</Port><EmailTo>b@x</EmailTo></EMAIL>";
    const std::string emailReordered =
        "<EMAIL><EmailTo>b@x</EmailTo><Port>587</Port><ServidorSMTP>smtp</ServidorSMTP></EMAIL>";
    const std::string rede = "<COPIAREDE><CAMINHO>/rede/</CAMINHO></COPIAREDE>";
    const std::string parcelas =
        "<AUTENTICA_PARCELAS><PARCELA><NUMERO>2</NUMERO><PAGAMENTO>20</PAGAMENTO></PARCELA>"
        "<PARCELA><NUMERO>3</NUMERO><PAGAMENTO>30</PAGAMENTO></PARCELA></AUTENTICA_PARCELAS>";
    const std::string parcelasReordered =
        "<AUTENTICA_PARCELAS><PARCELA><PAGAMENTO>20</PAGAMENTO><NUMERO>2</NUMERO></PARCELA>"
        "<PARCELA><PAGAMENTO>30</PAGAMENTO><NUMERO>3</NUMERO></PARCELA></AUTENTICA_PARCELAS>";
    struct Case {
        const char* what;
        std::string fiscal;
    };
    // The fourth case repeats Log and Path after the first ones. Their values 0 and /x/ must lose
    // to the first occurrences, 2 and /d/.
    const Case cases[] = {
        {"the usual order",
         "<Version>100</Version><EAD>1</EAD><Log>2</Log><Path>/d/</Path><Speed>9600</Speed>" +
             email + rede + parcelas},
        {"Path before Log",
         "<Version>100</Version><EAD>1</EAD><Path>/d/</Path><Log>2</Log><Speed>9600</Speed>" +
             email + rede + parcelas},
        {"reversed, in the sections too",
         parcelasReordered + rede + emailReordered +
             "<Speed>9600</Speed><Path>/d/</Path><Log>2</Log><EAD>1</EAD><Version>100</Version>"},
        {"the sections first, a second Log and Path last",
         emailReordered + parcelas + rede +
             "<Log>2</Log><Speed>9600</Speed><EAD>1</EAD><Path>/d/</Path><Version>100</Version>"
             "<Log>0</Log><Path>/x/</Path>"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Put(host_, Document(k.fiscal));
        InterfaceConfig c;
        EXPECT_EQ(store_.Load(c), "");
        EXPECT_EQ(c.Version, 100);
        EXPECT_EQ(c.EAD, 1);
        EXPECT_EQ(c.Log, 2);
        EXPECT_EQ(c.Path, "/d/");
        EXPECT_EQ(c.Speed, 9600);
        EXPECT_EQ(c.emailPresent, 1);
        EXPECT_EQ(c.ServidorSMTP, "smtp");
        EXPECT_EQ(c.emailPort, 587);
        EXPECT_EQ(c.EmailTo, "b@x");
        EXPECT_EQ(c.copiaRedePresent, 1);
        EXPECT_EQ(c.CAMINHO, "/rede/");
        // No row names NUMERO 1 in any case, so entry index 0 stays at its default.
        EXPECT_EQ(c.PARCELA[0].PAGAMENTO, 0);
        EXPECT_EQ(c.PARCELA[1].PAGAMENTO, 20);
        EXPECT_EQ(c.PARCELA[2].PAGAMENTO, 30);
    }
}

// A save finds each element as the load does: one that stands out of the usual order is
// rewritten where it stands, never left stale, and no second element of its name is made.
TEST_F(ConfigStoreTest, SaveRewritesAnElementWhereverItStands) {
    // The third body puts an EMAIL section holding its own Port ahead of Log. The fourth body has
    // a second Log, and only the first Log must change.
    const char* const bodies[] = {
        "<Version>100</Version><Log>2</Log><Path>/d/</Path>\n",
        "<Version>100</Version><Path>/d/</Path><Log>2</Log>\n",
        "<Path>/d/</Path><EMAIL><Port>25</Port></EMAIL><Log>2</Log><Version>100</Version>\n",
        "<Path>/d/</Path><Log>2</Log><Version>100</Version><Log>3</Log>\n",
    };
    for (const char* body : bodies) {
        SCOPED_TRACE(body);
        const std::string before = Document(body);
        Put(host_, before);
        InterfaceConfig c;
        store_.Load(c);
        ASSERT_EQ(c.Log, 2);
        c.Log = 1;
        c.Path = "/novo/";
        // The file save rewrites Path as well even though the key is Log, because a save to the
        // file writes every existing FISCAL element from the record, as the full-document save
        // test shows.
        EXPECT_TRUE(store_.SaveKey(c, kConfigKeyLog));

        std::string expected = before;
        // find returns the first occurrence, so with two Log elements only the first is expected
        // to change. 12 and 16 are the lengths of "<Log>2</Log>" and "<Path>/d/</Path>".
        expected.replace(expected.find("<Log>2</Log>"), 12, "<Log>1</Log>");
        expected.replace(expected.find("<Path>/d/</Path>"), 16, "<Path>/novo/</Path>");
        EXPECT_EQ(Get(XmlPath(host_)), expected);
        InterfaceConfig reloaded;
        store_.Load(reloaded);
        EXPECT_EQ(reloaded.Log, 1);
        EXPECT_EQ(reloaded.Path, "/novo/");
    }
}

TEST_F(ConfigStoreTest, FileIsLookedForInHostThenCurrentThenRootFolder) {
    struct Case {
        bool inHost, inCwd, inRoot;
        // Each folder's file holds a different Port, so the loaded Port identifies the folder that
        // was read.
        int expectedPort;  // 1 host, 2 current, 3 root
    };
    const Case cases[] = {{true, true, true, 1},
                          {false, true, true, 2},
                          {false, false, true, 3},
                          {true, false, true, 1}};
    for (const Case& k : cases) {
        // Every case starts with no file anywhere. std::filesystem::remove on a missing path
        // returns false and does not throw.
        for (const std::string& f : {host_, cwd_, root_}) std::filesystem::remove(XmlPath(f));
        if (k.inHost) Put(host_, Document("<Version>100</Version><Port>1</Port>"));
        if (k.inCwd) Put(cwd_, Document("<Version>100</Version><Port>2</Port>"));
        if (k.inRoot) Put(root_, Document("<Version>100</Version><Port>3</Port>"));
        InterfaceConfig c;
        store_.Load(c);
        EXPECT_EQ(c.source, 1);
        EXPECT_EQ(c.Port, k.expectedPort);
    }
}

// A file found in the current folder is loaded, but the save must neither change it nor create a
// file in the host folder.
TEST_F(ConfigStoreTest, SavesNeverReachAFileOutsideTheHostFolder) {
    const std::string doc = Document("<Version>99</Version><CAT52>5</CAT52>");
    Put(cwd_, doc);
    InterfaceConfig c;
    store_.Load(c);
    ASSERT_EQ(c.source, 1);
    EXPECT_EQ(c.CAT52, 1);
    c.CAT52 = 0;
    store_.SaveKey(c, kConfigKeyCAT52);
    EXPECT_EQ(Get(XmlPath(cwd_)), doc);
    EXPECT_FALSE(platform::PathExists(XmlPath(host_)));
}

// A Version below 100 makes every load write the file back from the record. CAT52 5 becomes 1 and
// Log 258 becomes 2, since 258 - 256 = 2, while Version stays 99. A Version 100 file is left byte
// for byte.
TEST_F(ConfigStoreTest, OlderVersionIsRewrittenAtEveryLoadCurrentOneIsNot) {
    Put(host_, Document("<Version>99</Version><CAT52>5</CAT52><Log>258</Log>"));
    InterfaceConfig c;
    store_.Load(c);
    // Written back from the record; Version itself is never written.
    EXPECT_EQ(Get(XmlPath(host_)), Document("<Version>99</Version><CAT52>1</CAT52><Log>2</Log>"));

    const std::string current = Document("<Version>100</Version><CAT52>5</CAT52><Log>258</Log>");
    Put(host_, current);
    InterfaceConfig d;
    store_.Load(d);
    EXPECT_EQ(Get(XmlPath(host_)), current);
}

TEST_F(ConfigStoreTest, EmptyRegistryIsFilledWithTheDefaults) {
    // With neither a file nor a registry value, Load writes every default into the registry and
    // reports source 0.
    InterfaceConfig c;
    EXPECT_EQ(store_.Load(c), "");
    EXPECT_EQ(c.source, 0);
    // TrocaTabelaPgto is the only default of 1, and Path is the only text value.
    const std::map<std::string, std::string> expected = {
        {"CAT52", "dword:0"},
        {"EAD", "dword:0"},
        {"Log", "dword:0"},
        {"MG_MinasLegal", "dword:0"},
        {"PAFECF", "dword:0"},
        {"Path", "sz:"},
        {"RJ_CupomMania", "dword:0"},
        {"RJ_SSER_16", "dword:0"},
        {"SINTEGRA", "dword:0"},
        {"SpreadDownload", "dword:0"},
        {"FlagTV", "dword:0"},
        {"HorariodeVerao", "dword:0"},
        {"Port", "dword:0"},
        {"PortAuto", "dword:0"},
        {"RZ_Automatica", "dword:0"},
        {"Speed", "dword:0"},
        {"NaoCompactarLog", "dword:0"},
        {"EmulaCMC7", "dword:0"},
        {"TrocaTabelaPgto", "dword:1"},
        {"SetLocaleParcial", "dword:0"},
    };
    EXPECT_EQ(Registry(), expected);  // 20 values; BlockRegister is only ever read
}

// Values already present are read and normalised in the same way as file values: CAT52 5 gives 1,
// Log 258 gives 2, and a Speed stored as text is parsed.
TEST_F(ConfigStoreTest, RegistryValuesAreReadWhenThereIsNoFile) {
    platform::WriteRegistryNumber("CAT52", 5);
    platform::WriteRegistryNumber("Log", 258);
    platform::WriteRegistryText("Path", "/srv/tavro/");
    platform::WriteRegistryNumber("BlockRegister", 1);
    platform::WriteRegistryText("Speed", "9600");  // a text where a number belongs is converted
    platform::WriteRegistryNumber("TrocaTabelaPgto", 0);
    InterfaceConfig c;
    store_.Load(c);
    EXPECT_EQ(c.source, 0);
    EXPECT_EQ(c.CAT52, 1);
    EXPECT_EQ(c.Log, 2);
    EXPECT_EQ(c.Path, "/srv/tavro/");
    EXPECT_EQ(c.BlockRegister, 1);
    EXPECT_EQ(c.Speed, 9600);
    EXPECT_EQ(c.TrocaTabelaPgto, 0);
    EXPECT_EQ(Registry()["CAT52"], "dword:5");  // present values are not rewritten
}

TEST_F(ConfigStoreTest, SaveKeyToTheRegistryWritesOnlyThatKeyAndReadsBack) {
    struct Case {
        int key;
        const char* name;
        void (*set)(InterfaceConfig&);
        const char* stored;
    };
    // Keys 1 to 20 each name one registry value. Log is stored as a signed byte, so 200 is written
    // as 200 - 256 = -56.
    const Case cases[] = {
        {1, "Log", [](InterfaceConfig& c) { c.Log = 200; }, "dword:-56"},
        {2, "HorariodeVerao", [](InterfaceConfig& c) { c.HorariodeVerao = 1; }, "dword:1"},
        {3, "SpreadDownload", [](InterfaceConfig& c) { c.SpreadDownload = 1; }, "dword:1"},
        {4, "SINTEGRA", [](InterfaceConfig& c) { c.SINTEGRA = 1; }, "dword:1"},
        {5, "EAD", [](InterfaceConfig& c) { c.EAD = 1; }, "dword:1"},
        {6, "CAT52", [](InterfaceConfig& c) { c.CAT52 = 1; }, "dword:1"},
        {7, "RJ_SSER_16", [](InterfaceConfig& c) { c.RJ_SSER_16 = 1; }, "dword:1"},
        {8, "RJ_CupomMania", [](InterfaceConfig& c) { c.RJ_CupomMania = 1; }, "dword:1"},
        {9, "MG_MinasLegal", [](InterfaceConfig& c) { c.MG_MinasLegal = 1; }, "dword:1"},
        {10, "PAFECF", [](InterfaceConfig& c) { c.PAFECF = 1; }, "dword:1"},
        {11, "Path", [](InterfaceConfig& c) { c.Path = "/novo/caminho/"; }, "sz:/novo/caminho/"},
        {12, "RZ_Automatica", [](InterfaceConfig& c) { c.RZ_Automatica = 1; }, "dword:1"},
        {13, "Speed", [](InterfaceConfig& c) { c.Speed = 38400; }, "dword:38400"},
        {14, "Port", [](InterfaceConfig& c) { c.Port = 4; }, "dword:4"},
        {15, "NaoCompactarLog", [](InterfaceConfig& c) { c.NaoCompactarLog = 1; }, "dword:1"},
        {16, "FlagTV", [](InterfaceConfig& c) { c.FlagTV = 3; }, "dword:3"},
        {17, "PortAuto", [](InterfaceConfig& c) { c.PortAuto = 1; }, "dword:1"},
        {18, "EmulaCMC7", [](InterfaceConfig& c) { c.EmulaCMC7 = 1; }, "dword:1"},
        {19, "TrocaTabelaPgto", [](InterfaceConfig& c) { c.TrocaTabelaPgto = 0; }, "dword:0"},
        {20, "SetLocaleParcial", [](InterfaceConfig& c) { c.SetLocaleParcial = 1; }, "dword:1"},
    };
    for (const Case& k : cases) {
        // Removing the registry file makes each case's Load start from the 20 defaults.
        std::filesystem::remove_all(dir_ + "/reg");
        InterfaceConfig c;
        store_.Load(c);
        ASSERT_EQ(c.source, 0);
        auto before = Registry();
        k.set(c);
        // Every other field changes in the record too; only the saved key may reach the registry.
        if (k.key != 13) c.Speed = 1200;
        store_.SaveKey(c, k.key);
        auto after = Registry();
        // The expected registry is the snapshot with only the saved name changed. A stray write of
        // Speed 1200 would break the equality.
        before[k.name] = k.stored;
        EXPECT_EQ(after, before) << "key " << k.key;

        InterfaceConfig reloaded;
        store_.Load(reloaded);
        InterfaceConfig expected;
        k.set(expected);
        // After a reload, the record must match a default record with only that case's setting
        // applied. Comparing the two dumps checks every dumped field at once.
        EXPECT_EQ(FormatConfigDump(reloaded), FormatConfigDump(expected)) << "key " << k.key;
        // The dump prints Log 2 as "Log: 1", as the dump test shows, so the raw Log value is
        // compared separately.
        EXPECT_EQ(reloaded.Log, expected.Log);
    }
    // Numbers without a key write nothing.
    InterfaceConfig c;
    // Keys 0 and 21 fall outside 1 to 20, so saving either must leave the registry untouched.
    auto before = Registry();
    c.Speed = 5;
    store_.SaveKey(c, 0);
    store_.SaveKey(c, 21);
    EXPECT_EQ(Registry(), before);
}

TEST_F(ConfigStoreTest, SaveKeyToTheFileRewritesExistingElementsOnly) {
    Put(host_, kFullDocument);
    // The file is made readable only by its owner, and the check after the reload requires the
    // save to keep that mode.
    std::filesystem::permissions(XmlPath(host_),
                                 std::filesystem::perms(0600));  // it holds a password
    InterfaceConfig c;
    store_.Load(c);
    c.CAT52 = 0;
    c.Log = 1;
    c.Path = "/outro/S\xE3o/";
    c.Speed = 9600;
    c.BlockRegister = 0;      // never written
    c.Version = 7;            // never written
    c.Senha = "nova";         // the EMAIL section is never written
    c.PARCELA[2].ATRASO = 9;  // nor the instalment table
    // The key is NaoCompactarLog, yet every existing FISCAL element is rewritten from the record.
    // EAD goes from "abc" to "0" because the loaded value 0 is written back. NaoCompactarLog
    // itself was already 1.
    store_.SaveKey(c, kConfigKeyNaoCompactarLog);

    std::string expected = kFullDocument;
    // Replaces the first occurrence only, and fails the test if the text is not in the document.
    auto replace = [&expected](const std::string& from, const std::string& to) {
        auto pos = expected.find(from);
        ASSERT_NE(pos, std::string::npos) << from;
        expected.replace(pos, from.size(), to);
    };
    replace("<CAT52>5</CAT52>", "<CAT52>0</CAT52>");
    replace("<EAD>abc</EAD>", "<EAD>0</EAD>");
    replace("<Log>258</Log>", "<Log>1</Log>");
    replace("<Path>/dados/S\xE3o Paulo/</Path>", "<Path>/outro/S\xE3o/</Path>");
    replace("<Speed>115200</Speed>", "<Speed>9600</Speed>");
    // Layout, comments, the declaration and the file's own bytes stay as they were.
    EXPECT_EQ(Get(XmlPath(host_)), expected);

    InterfaceConfig reloaded;
    store_.Load(reloaded);
    EXPECT_EQ(reloaded.Path, "/outro/S\xE3o/");
    EXPECT_EQ(std::filesystem::status(XmlPath(host_)).permissions(), std::filesystem::perms(0600));
    EXPECT_EQ(reloaded.Speed, 9600);
    // The password in the file is unchanged because the EMAIL section is never written.
    EXPECT_EQ(reloaded.Senha, "s3gr3d0");
    // A file-sourced record never writes to the registry, even on save.
    EXPECT_TRUE(Registry().empty());
}

// The signature's key files are named anywhere in FISCAL or in the registry, and only read: a
// save or a load never writes them, and the dump leaves them out.
TEST_F(ConfigStoreTest, SignatureKeyFilesAreReadFromEitherPlaceAndNeverWritten) {
    const std::string keys =
        "<EAD_ChavePublica>/chaves/publica.pem</EAD_ChavePublica>\n"
        "<Log>1</Log>\n"
        "<EAD_ChavePrivada>privada.pem</EAD_ChavePrivada>\n"
        "<DS_ChavePrivada>ds.pem</DS_ChavePrivada>\n";
    Put(host_, Document(keys));
    InterfaceConfig c;
    store_.Load(c);
    EXPECT_EQ(c.source, 1);
    EXPECT_EQ(c.EAD_ChavePrivada, "privada.pem");
    EXPECT_EQ(c.EAD_ChavePublica, "/chaves/publica.pem");
    EXPECT_EQ(c.DS_ChavePrivada, "ds.pem");
    EXPECT_EQ(c.Log, 1);  // the key elements do not hide the ordered ones
    c.EAD_ChavePrivada = "outra.pem";
    store_.SaveKey(c, kConfigKeyLog);
    // The save rewrote Log with its unchanged value 1, and none of the key file elements were
    // written, so the document is byte for byte as before.
    EXPECT_EQ(Get(XmlPath(host_)), Document(keys));
    // No key file name reaches the dump.
    EXPECT_EQ(FormatConfigDump(c).find(".pem"), std::string::npos);

    std::filesystem::remove(XmlPath(host_));
    platform::WriteRegistryText(kConfigEadPrivateKey, "/reg/privada.pem");
    InterfaceConfig fromRegistry;
    store_.Load(fromRegistry);
    EXPECT_EQ(fromRegistry.source, 0);
    EXPECT_EQ(fromRegistry.EAD_ChavePrivada, "/reg/privada.pem");
    EXPECT_EQ(fromRegistry.EAD_ChavePublica, "");
    const auto values = Registry();
    EXPECT_EQ(values.at(kConfigEadPrivateKey), "sz:/reg/privada.pem");
    EXPECT_EQ(values.count(kConfigEadPublicKey), 0u);  // a missing one is not written back
    // The printer block value is only read from the registry, so the default fill leaves it
    // absent.
    EXPECT_EQ(values.count(kConfigPrinterBlockKey), 0u);
}

TEST_F(ConfigStoreTest, MalformedOrTruncatedFileFallsBackWithAReason) {
    const std::string full = kFullDocument;
    // Each document is empty, not XML, cut short, has a mismatched end tag, holds a NUL byte with
    // an explicit length of 16, or has a second root element after the first.
    const std::string cases[] = {
        "",
        "not xml at all",
        full.substr(0, full.size() / 2),  // cut in the middle, after CAT52 was written
        full.substr(0, full.size() - 4),
        "<TAVRO><FISCAL><CAT52>1</FISCAL></TAVRO>",
        std::string("<TAVRO>\0\xFF<FISCAL", 16),
        "<TAVRO><FISCAL><CAT52>1</CAT52></FISCAL></TAVRO><TAVRO>",
    };
    for (const std::string& doc : cases) {
        std::filesystem::remove_all(dir_ + "/reg");
        Put(host_, doc);
        InterfaceConfig c;
        std::string reason = store_.Load(c);
        // A broken file gives nothing to the record: the load falls back to the registry and its
        // defaults, and the reason names the file.
        EXPECT_EQ(c.source, 0) << doc.size();
        EXPECT_EQ(c.CAT52, 0) << "nothing of a broken file is taken";
        EXPECT_NE(reason.find(XmlPath(host_)), std::string::npos) << reason;
        // The fallback fills the registry with the 20 defaults, just as when no file exists.
        EXPECT_EQ(Registry().size(), 20u);
        // A broken file is never overwritten, not even by a save.
        c.CAT52 = 1;
        store_.SaveKey(c, kConfigKeyCAT52);
        EXPECT_EQ(Get(XmlPath(host_)), doc);
    }
}

TEST_F(ConfigStoreTest, BrokenHostFileGivesWayToTheNextFolder) {
    // An unterminated host file is skipped with a reason naming it, and the search goes on to the
    // current folder.
    Put(host_, "<TAVRO><FISCAL>");
    Put(cwd_, Document("<Version>100</Version><Port>2</Port>"));
    InterfaceConfig c;
    std::string reason = store_.Load(c);
    EXPECT_EQ(c.source, 1);
    EXPECT_EQ(c.Port, 2);
    EXPECT_NE(reason.find(XmlPath(host_)), std::string::npos);
}

TEST_F(ConfigStoreTest, FileWithoutFiscalReadsTheRegistryButKeepsTheFileAsSource) {
    // A file with no FISCAL element still counts as the source. Values come from the registry, yet
    // a save writes to neither place, as the two final checks show.
    const std::string doc = "<TAVRO><OUTRO/></TAVRO>";
    Put(host_, doc);
    platform::WriteRegistryNumber("Port", 6);
    InterfaceConfig c;
    std::string reason = store_.Load(c);
    EXPECT_EQ(c.source, 1);
    EXPECT_EQ(c.Port, 6);
    EXPECT_NE(reason.find("FISCAL"), std::string::npos);
    c.Port = 7;
    store_.SaveKey(c, kConfigKeyPort);
    EXPECT_EQ(Get(XmlPath(host_)), doc);
    EXPECT_EQ(Registry()["Port"], "dword:6");
}

TEST_F(ConfigStoreTest, InstalmentRowsOutsideTheTableAreIgnored) {
    std::string rows;
    // Only NUMERO 1 and 24 land, at indexes 0 and 23. Zero, negative, too large and non-numeric
    // numbers are all dropped, unlike a row with no NUMERO at all.
    for (const char* numero : {"0", "-1", "25", "99999999999", "abc", "1", "24"}) {
        rows += std::string("<PARCELA><NUMERO>") + numero + "</NUMERO><PAGAMENTO>77</PAGAMENTO>" +
                "<EXPULSAR>b</EXPULSAR></PARCELA>";
    }
    Put(host_,
        Document("<Version>100</Version><AUTENTICA_PARCELAS>" + rows + "</AUTENTICA_PARCELAS>"));
    InterfaceConfig c;
    std::string reason = store_.Load(c);
    for (int i = 0; i < kInstalmentCount; ++i) {
        const bool named = i == 0 || i == 23;
        EXPECT_EQ(c.PARCELA[i].PAGAMENTO, named ? 77 : 0) << i;
        EXPECT_EQ(c.PARCELA[i].EXPULSAR, named ? 0 : 1) << i;
    }
    // The reason names the rejected row by its number.
    EXPECT_NE(reason.find("NUMERO 25"), std::string::npos) << reason;
}

TEST_F(ConfigStoreTest, EmptyRegistryIsFilledInOneWrite) {
    // Counts the registry writes made while it exists. The 20 defaults must go out in a single
    // write, and a second load with nothing missing must make none.
    platform::CountingRegistryWriter counter;
    InterfaceConfig c;
    EXPECT_EQ(store_.Load(c), "");
    EXPECT_EQ(counter.writes, 1);
    EXPECT_EQ(Registry().size(), 20u);
    InterfaceConfig again;
    store_.Load(again);
    EXPECT_EQ(counter.writes, 1) << "nothing missing, nothing written";
}

TEST_F(ConfigStoreTest, WriteBackThatFailsAtLoadIsGivenAsAReason) {
    {
        // Constructed with false, the writer makes registry writes fail. The inner block ends it
        // before the file part of the test.
        platform::CountingRegistryWriter failing(false);
        InterfaceConfig c;
        const std::string reason = store_.Load(c);
        EXPECT_NE(reason.find(platform::RegistryFilePath()), std::string::npos) << reason;
    }
    // The rewrite of an older file: no work file can be made beside it.
    Put(host_, Document("<Version>99</Version><CAT52>5</CAT52>"));
    // The rewrite of the older file cannot create its work file, yet the record is still loaded,
    // with CAT52 normalised to 1, and the reason names the file.
    platform::TemporaryFileFault fault(platform::TemporaryFileFault::Kind::kCannotCreate);
    InterfaceConfig c;
    const std::string reason = store_.Load(c);
    EXPECT_EQ(c.CAT52, 1);
    EXPECT_NE(reason.find(XmlPath(host_)), std::string::npos) << reason;
}

// A registry file far past a key's size is not a key: the load keeps the defaults, leaves the
// file alone and says why, and so do the arbitrary value reads and writes.
TEST_F(ConfigStoreTest, OversizedRegistryFileIsLeftAloneWithAReason) {
    const std::string file = platform::RegistryFilePath();
    std::filesystem::create_directories(dir_ + "/reg");
    // One key line followed by a comment longer than kRegistryFileMaxBytes makes the file larger
    // than the limit.
    const std::string content =
        "CAT52=dword:1\n#" + std::string(platform::kRegistryFileMaxBytes, 'p') + "\n";
    ASSERT_TRUE(platform::WriteFileAtomically(file, content));
    InterfaceConfig c;
    const std::string reason = store_.Load(c);
    EXPECT_EQ(c.CAT52, 0);
    EXPECT_NE(reason.find("ERRO: arquivo do registro com mais de 1048576 bytes"), std::string::npos)
        << reason;
    // RegistryProblem returns the registry part of the load's reason, which is the text before the
    // first "; ".
    EXPECT_EQ(RegistryProblem(platform::RegistryKey()), reason.substr(0, reason.find("; ")));
    std::string value;
    // With the oversized file, the read reports failure and the write leaves the file's bytes as
    // they were.
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "CAT52", value, 2), 1);
    EXPECT_EQ(WriteRegistryValue(platform::RegistryKey(), "CAT52", "0", 2), 0);
    EXPECT_EQ(Get(file), content);
    // Once the file is a key's size again, nothing is said.
    ASSERT_TRUE(platform::WriteFileAtomically(file, "CAT52=dword:1\n"));
    EXPECT_EQ(RegistryProblem(platform::RegistryKey()), "");
}

TEST_F(ConfigStoreTest, SaveThatDoesNotReachItsPlaceIsTold) {
    const std::string hostFile = XmlPath(host_);
    const std::string doc = Document("<Version>100</Version><CAT52>0</CAT52>");
    struct Case {
        const char* name;
        const std::string* fileFolder;  // where the loaded file lies; nullptr: the registry
        std::function<void()> breakIt;  // after the load, before the save
        bool failingRegistry;
        const char* told;  // a text of the line told; nullptr: the save is not a failure
    };
    // Declared outside the table so the file case's lambda can arm it and it stays armed through
    // the save. Each case resets it first.
    std::optional<platform::TemporaryFileFault> fault;
    const Case cases[] = {
        {"registry", nullptr, [] {}, true, "registro"},
        {"file", &host_, [&] { fault.emplace(platform::TemporaryFileFault::Kind::kCannotCreate); },
         false, "nao pode ser gravado"},
        {"broken file", &host_, [&] { Put(host_, "<TAVRO><FISCAL>"); }, false,
         "InterfaceTavro.xml"},
        {"file without FISCAL", &host_, [&] { Put(host_, "<TAVRO/>"); }, false, "TAVRO/FISCAL"},
        // By design a file found in another folder is never written: nothing failed.
        {"file in the current folder", &cwd_, [] {}, false, nullptr},
        {"saved", &host_, [] {}, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove_all(dir_ + "/reg");
        fault.reset();
        // Only the host and current folders are cleared, because no case puts a file in the root
        // folder.
        for (const std::string& f : {host_, cwd_}) std::filesystem::remove(XmlPath(f));
        if (k.fileFolder) Put(*k.fileFolder, doc);
        InterfaceConfig c;
        store_.Load(c);
        k.breakIt();
        std::vector<std::string> told;
        // Collects every line the store reports for a failed save. Each failing case must report
        // exactly one line, and it must name CAT52.
        store_.hooks.saveFailed = [&told](const std::string& line) { told.push_back(line); };
        std::optional<platform::CountingRegistryWriter> failing;
        // The failing writer is armed only after Load, so the default fill succeeds and only the
        // save's write fails.
        if (k.failingRegistry) failing.emplace(false);
        c.CAT52 = 1;
        // SaveKey returns true exactly when no failure line is expected.
        EXPECT_EQ(store_.SaveKey(c, kConfigKeyCAT52), k.told == nullptr);
        if (k.told == nullptr) {
            EXPECT_TRUE(told.empty()) << told.front();
            continue;
        }
        ASSERT_EQ(told.size(), 1u);
        EXPECT_NE(told[0].find("CAT52"), std::string::npos) << told[0];
        EXPECT_NE(told[0].find(k.told), std::string::npos) << told[0];
    }
}

TEST_F(ConfigStoreTest, FallbackBaseIsNeverSavedOverTheConfiguredPath) {
    // To the file: every save rewrites Path, with the configured text.
    Put(host_, Document("<Version>100</Version><Path>/mnt/loja</Path><CAT52>0</CAT52>"));
    InterfaceConfig c;
    store_.Load(c);
    // configuredPath keeps the text from the file while Path is replaced by a fallback folder. The
    // save must write the configured text, so the file ends up identical apart from CAT52.
    c.configuredPath = c.Path;
    c.Path = "/var/lib/tavro/InterfaceTavro/DataFiles/";
    c.CAT52 = 1;
    ASSERT_TRUE(store_.SaveKey(c, kConfigKeyCAT52));
    EXPECT_EQ(Get(XmlPath(host_)),
              Document("<Version>100</Version><Path>/mnt/loja</Path><CAT52>1</CAT52>"));

    // To the registry: key 11 itself writes the configured text.
    std::filesystem::remove(XmlPath(host_));
    InterfaceConfig r;
    store_.Load(r);
    ASSERT_EQ(r.source, 0);
    // A registry save of key 11 takes configuredPath, not the fallback in Path.
    r.configuredPath = "/mnt/loja";
    r.Path = "/tmp/fallback/";
    ASSERT_TRUE(store_.SaveKey(r, kConfigKeyPath));
    EXPECT_EQ(Registry()["Path"], "sz:/mnt/loja");
}

TEST(ConfigDecimalValue, ReadsLikeAtoiWithinThirtyTwoBits) {
    // Leading blanks are skipped, parsing stops at the first non-digit, a space after the sign
    // gives 0, and values beyond 32 bits are clamped to INT32_MAX or INT32_MIN.
    const std::pair<const char*, int32_t> cases[] = {
        {"5", 5},
        {" \t 42x", 42},
        {"-7", -7},
        {"+3", 3},
        {"abc", 0},
        {"", 0},
        {"- 1", 0},
        {"99999999999", INT32_MAX},
        {"-99999999999", INT32_MIN},
    };
    for (const auto& [text, value] : cases) EXPECT_EQ(ConfigDecimalValue(text), value) << text;
}

TEST(ConfigDump, ListsTheValuesAndMasksThePassword) {
    InterfaceConfig c;
    c.source = 1;
    c.Version = 100;
    c.Log = 2;
    c.Path = "/d/";
    c.Speed = 9600;
    c.emailPresent = 1;
    c.ServidorSMTP = "smtp";
    c.emailPort = 25;
    c.Senha = "s3gr3d0";
    c.copiaRedePresent = 1;
    c.CAMINHO = "/rede/";
    // Every dump line after the first starts with a newline and 17 spaces. Section fields are
    // indented six spaces more.
    const std::string pad = "\n" + std::string(17, ' ');
    // The header is "XML Values" because source is 1. Log 2 prints as 1, and the password prints
    // as eight asterisks.
    const std::string expected =
        "XML Values" + pad + "Version: 100" + pad + "CAT52: 0" + pad + "EAD: 0" + pad + "Log: 1" +
        pad + "MG_MinasLegal: 0" + pad + "PAFECF: 0" + pad + "Path: /d/" + pad +
        "RJ_CupomMania: 0" + pad + "RJ_SSER_16: 0" + pad + "SINTEGRA: 0" + pad +
        "SpreadDownload: 0" + pad + "FlagTV: 0" + pad + "HorariodeVerao: 0" + pad + "Port: 0" +
        pad + "PortAuto: 0" + pad + "RZ_Automatica: 0" + pad + "Speed: 9600" + pad +
        "NaoCompactarLog: 0" + pad + "EmulaCMC7: 0" + pad + "TrocaTabelaPgto: 1" + pad +
        "SetLocaleParcial: 0" + pad + "EMAIL:" + pad + "      ServidorSMTP: smtp" + pad +
        "      Port: 25" + pad + "      UserNameLogin: " + pad + "      Senha: ********" + pad +
        "      RequerAutenticacao: 0" + pad + "      EmailFrom: " + pad + "      EmailTo: " + pad +
        "REDE:" + pad + "      CAMINHO: /rede/";

    std::vector<std::string> lines;
    DumpConfigToLog(c, [&lines](const std::string& line) { lines.push_back(line); });
    // DumpConfigToLog sends the whole dump as a single line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], expected);
    EXPECT_EQ(lines[0].find("s3gr3d0"), std::string::npos);

    c.Log = 0;
    lines.clear();
    DumpConfigToLog(c, [&lines](const std::string& line) { lines.push_back(line); });
    // With Log at 0, nothing is dumped.
    EXPECT_TRUE(lines.empty());

    c.source = 0;
    // A registry-sourced record starts its dump with "Register Values".
    EXPECT_EQ(FormatConfigDump(c).rfind("Register Values", 0), 0u);
}

TEST(ConfigStoreAfterSave, PreparesTheSalesJournalOnlyWhenPending) {
    struct Case {
        bool programmeOn;
        bool changed;
        int buildResult;
        bool expectPrepared;
        bool expectChangedAfter;
    };
    // The journal is prepared only when RJ_SSER_16 is on, a connection change is pending, and the
    // folder build returns 0. Only then is the pending flag cleared.
    const Case cases[] = {
        {true, true, 0, true, false},
        {true, true, 5, false, true},  // a failed folder build leaves the flag set
        {true, false, 0, false, false},
        {false, true, 0, false, true},
    };
    for (const Case& k : cases) {
        bool changed = k.changed;
        int builds = 0;
        std::string journal;
        ConfigStoreHooks hooks;
        hooks.connectionChanged = [&] { return changed; };
        hooks.clearConnectionChanged = [&] { changed = false; };
        // The build stub sets the printer's temp folder. The journal path is that folder with
        // temp_ctp.dat appended.
        hooks.buildPathsForConnectedPrinter = [&](DataFolderPaths& p) {
            ++builds;
            p.szTempFilesTavroPrinterPath = "/base/SN1/Temp/";
            return k.buildResult;
        };
        hooks.prepareSalesJournal = [&](const DataFolderPaths&, const std::string& path) {
            journal = path;
        };
        ConfigStore store(hooks);
        InterfaceConfig c;
        c.RJ_SSER_16 = k.programmeOn;
        store.AfterSave(c);
        EXPECT_EQ(!journal.empty(), k.expectPrepared);
        if (k.expectPrepared) {
            EXPECT_EQ(journal, "/base/SN1/Temp/temp_ctp.dat");
        }
        EXPECT_EQ(changed, k.expectChangedAfter);
    }
}

TEST_F(ConfigStoreTest, ArbitraryRegistryValuesByKind) {
    // Kind 2 stores a number, so "123abc" is kept as 123. Kind 1 stores text, and the text with an
    // embedded NUL is kept only up to that byte.
    EXPECT_EQ(WriteRegistryValue(platform::RegistryKey(), "Numero", "123abc", 2), 0);
    EXPECT_EQ(WriteRegistryValue(platform::RegistryKey(), "Texto", std::string("abc\0def", 7), 1),
              0);
    EXPECT_EQ(WriteRegistryValue(platform::RegistryKey(), "Longo", std::string(2000, 'x'), 1), 0);
    EXPECT_EQ(Registry()["Numero"], "dword:123");
    EXPECT_EQ(Registry()["Texto"], "sz:abc");

    std::string out = "inalterado";
    // A missing value returns 1 and leaves out as it was.
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "Ausente", out, 1), 1);
    EXPECT_EQ(out, "inalterado");
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "Numero", out, 2), 0);
    EXPECT_EQ(out, "123");
    // A number read as kind 1 comes back as its decimal text. Text read as kind 3 gives "0".
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "Numero", out, 1), 0);
    EXPECT_EQ(out, "123");
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "Texto", out, 3), 0);
    EXPECT_EQ(out, "0");
    EXPECT_EQ(ReadRegistryValue(platform::RegistryKey(), "Longo", out, 1), 0);
    // A 2000-byte text reads back cut to kConfigTextMax bytes.
    EXPECT_EQ(out.size(), kConfigTextMax);
}

}  // namespace
}  // namespace core
