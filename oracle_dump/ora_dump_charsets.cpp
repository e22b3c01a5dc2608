// The character-set tables and the id -> code page lookup.
#include "oracle_dump/ora_dump_charsets.h"

#include <iterator>

#include "TK/tk_log.h"

namespace {

struct id_name {
  int id;
  const char* name;
};

struct code_page_name {
  int code_page;
  const char* name;
};

// Oracle character-set ids and their names; an empty name has no code page.
// clang-format off
constexpr id_name kOracleCharsets[] = {
    {1, "us-ascii"}, {2, "dec-mcs"}, {3, ""}, {4, "cp437"}, {5, "cp037"},
    {6, "cp500"}, {7, "cp01140"}, {8, "cp285"}, {9, "cp01146"}, {10, "cp850"},
    {11, "din_66003"}, {12, "nf_z_62-010_(1973)"}, {13, ""}, {14, "es"}, {15, "sen_850200_b"},
    {16, ""}, {17, "it"}, {18, ""}, {19, ""}, {20, "jus_i.b1.002"},
    {21, ""}, {22, ""}, {23, ""}, {25, ""}, {27, "cp01148"},
    {28, "cp00858"}, {31, "iso-8859-1"}, {32, "iso-8859-2"}, {33, "iso-8859-3"}, {34, "iso-8859-4"},
    {35, "iso-8859-5"}, {36, "iso-8859-6"}, {37, "iso-8859-7"}, {38, "iso-8859-8-i"}, {39, "iso-8859-9"},
    {40, "iso-8859-10"}, {41, "tis-620"}, {42, ""}, {43, ""}, {44, ""},
    {45, "windows-1258"}, {46, "iso-8859-15"}, {47, "iso-8859-13"}, {48, "iso-8859-14"}, {49, ""},
    {50, ""}, {51, "koi8-u"}, {52, ""}, {61, ""}, {70, "cp420"},
    {72, ""}, {81, ""}, {82, ""}, {90, "cp037"}, {91, "cp500"},
    {92, "cp424"}, {93, "cp1026"}, {94, "cp871"}, {95, "cp284"}, {96, "ibm1047"},
    {97, "cp01140"}, {98, "cp01145"}, {99, "cp01148"}, {100, "ibm1047"}, {101, "cp00924"},
    {110, ""}, {113, ""}, {114, ""}, {140, ""}, {150, "cp852"},
    {152, "cp866"}, {153, ""}, {154, "cp862"}, {155, "cp855"}, {156, "cp857"},
    {158, ""}, {159, ""}, {160, "cp860"}, {161, "cp861"}, {162, ""},
    {163, ""}, {164, ""}, {165, ""}, {166, ""}, {167, ""},
    {170, "windows-1250"}, {171, "windows-1251"}, {172, ""}, {173, ""}, {174, "windows-1253"},
    {175, "windows-1255"}, {176, ""}, {177, "windows-1254"}, {178, "windows-1252"}, {179, "windows-1257"},
    {180, "cp273"}, {181, "cp280"}, {182, "ibm277"}, {183, "cp278"}, {184, "cp870"},
    {185, ""}, {186, "cp297"}, {187, ""}, {188, ""}, {189, "cp01141"},
    {190, "cp865"}, {191, ""}, {192, ""}, {193, ""}, {194, ""},
    {195, ""}, {196, "koi8-r"}, {197, "cp775"}, {198, "cp01142"}, {199, "cp01143"},
    {200, "cp01144"}, {201, ""}, {202, ""}, {203, "sen_850200_c"}, {204, "ns_4551-1"},
    {205, "ns_4551-1"}, {206, "it"}, {207, "din_66003"}, {208, "cp01147"}, {210, ""},
    {211, ""}, {221, ""}, {222, ""}, {223, ""}, {224, ""},
    {225, ""}, {226, ""}, {230, ""}, {231, ""}, {232, ""},
    {233, ""}, {235, ""}, {239, ""}, {241, ""}, {251, "dec-mcs"},
    {261, "hp-roman8"}, {262, ""}, {263, ""}, {264, ""}, {265, ""},
    {266, ""}, {267, ""}, {277, ""}, {278, ""}, {279, ""},
    {301, "cp870"}, {312, "cp1026"}, {314, ""}, {315, "cp424"}, {316, "cp870"},
    {317, ""}, {319, ""}, {320, "cp420"}, {322, ""}, {323, ""},
    {324, ""}, {325, ""}, {326, ""}, {327, "cp423"}, {351, "macintosh"},
    {352, "macintosh"}, {353, ""}, {354, ""}, {368, ""}, {380, ""},
    {381, ""}, {382, ""}, {383, ""}, {384, ""}, {385, "cp869"},
    {386, "cp851"}, {390, "cp863"}, {401, ""}, {500, ""}, {504, ""},
    {505, ""}, {506, ""}, {507, ""}, {508, ""}, {509, ""},
    {511, ""}, {514, ""}, {554, ""}, {555, ""}, {556, ""},
    {557, ""}, {558, "dos-720"}, {559, ""}, {560, "windows-1256"}, {561, ""},
    {563, ""}, {565, ""}, {566, ""}, {567, ""}, {590, ""},
    {829, "euc-jp"}, {830, "euc-jp"}, {831, "euc-jp"}, {832, "shift_jis"}, {833, ""},
    {834, "shift_jis"}, {835, ""}, {836, ""}, {837, "euc-jp"}, {838, "shift_jis"},
    {840, "euc-kr"}, {842, ""}, {845, ""}, {846, "euc-kr"}, {850, "gbk"},
    {851, ""}, {852, "gbk"}, {853, ""}, {854, "gb18030"}, {860, ""},
    {861, ""}, {862, ""}, {863, ""}, {864, ""}, {865, "big5"},
    {866, ""}, {867, "big5"}, {868, "big5-hkscs"}, {871, "utf-8"}, {872, ""},
    {873, "utf-8"}, {992, "big5-hkscs"}, {2000, "utf-16be"},
};
// clang-format on
static_assert(std::size(kOracleCharsets) == 233);

// Character-set names and the Windows code pages of the same name. The
// second "euc-jp" and "iso-2022-jp" rows lose to the first ones.
// clang-format off
constexpr code_page_name kWindowsCodePages[] = {
    {37, "ibm037"}, {437, "ibm437"}, {500, "ibm500"}, {708, "asmo-708"},
    {720, "dos-720"}, {737, "ibm737"}, {775, "ibm775"}, {850, "ibm850"},
    {852, "ibm852"}, {855, "ibm855"}, {857, "ibm857"}, {858, "ibm00858"},
    {860, "ibm860"}, {861, "ibm861"}, {862, "dos-862"}, {863, "ibm863"},
    {864, "ibm864"}, {865, "ibm865"}, {866, "cp866"}, {869, "ibm869"},
    {870, "ibm870"}, {874, "tis-620"}, {875, "cp875"}, {932, "shift_jis"},
    {936, "gb2312"}, {949, "ks_c_5601-1987"}, {950, "big5"}, {1026, "ibm1026"},
    {1047, "ibm01047"}, {1140, "ibm01140"}, {1141, "ibm01141"}, {1142, "ibm01142"},
    {1143, "ibm01143"}, {1144, "ibm01144"}, {1145, "ibm01145"}, {1146, "ibm01146"},
    {1147, "ibm01147"}, {1148, "ibm01148"}, {1149, "ibm01149"}, {1200, "utf-16"},
    {1201, "unicodefffe"}, {1250, "windows-1250"}, {1251, "windows-1251"}, {1252, "windows-1252"},
    {1253, "windows-1253"}, {1254, "windows-1254"}, {1255, "windows-1255"}, {1256, "windows-1256"},
    {1257, "windows-1257"}, {1258, "windows-1258"}, {1361, "johab"}, {10000, "macintosh"},
    {10001, "x-mac-japanese"}, {10002, "x-mac-chinesetrad"}, {10003, "x-mac-korean"}, {10004, "x-mac-arabic"},
    {10005, "x-mac-hebrew"}, {10006, "x-mac-greek"}, {10007, "x-mac-cyrillic"}, {10008, "x-mac-chinesesimp"},
    {10010, "x-mac-romanian"}, {10017, "x-mac-ukrainian"}, {10021, "x-mac-thai"}, {10029, "x-mac-ce"},
    {10079, "x-mac-icelandic"}, {10081, "x-mac-turkish"}, {10082, "x-mac-croatian"}, {12000, "utf-32"},
    {12001, "utf-32be"}, {20000, "x-chinese-cns"}, {20001, "x-cp20001"}, {20002, "x-chinese-eten"},
    {20003, "x-cp20003"}, {20004, "x-cp20004"}, {20005, "x-cp20005"}, {20105, "x-ia5"},
    {20106, "x-ia5-german"}, {20107, "x-ia5-swedish"}, {20108, "x-ia5-norwegian"}, {20127, "us-ascii"},
    {20261, "x-cp20261"}, {20269, "x-cp20269"}, {20273, "ibm273"}, {20277, "ibm277"},
    {20278, "ibm278"}, {20280, "ibm280"}, {20284, "ibm284"}, {20285, "ibm285"},
    {20290, "ibm290"}, {20297, "ibm297"}, {20420, "ibm420"}, {20423, "ibm423"},
    {20424, "ibm424"}, {20833, "x-ebcdic-koreanextended"}, {20838, "ibm-thai"}, {20866, "koi8-r"},
    {20871, "ibm871"}, {20880, "ibm880"}, {20905, "ibm905"}, {20924, "ibm00924"},
    {20932, "euc-jp"}, {20936, "x-cp20936"}, {20949, "x-cp20949"}, {21025, "cp1025"},
    {21866, "koi8-u"}, {28591, "iso-8859-1"}, {28592, "iso-8859-2"}, {28593, "iso-8859-3"},
    {28594, "iso-8859-4"}, {28595, "iso-8859-5"}, {28596, "iso-8859-6"}, {28597, "iso-8859-7"},
    {28598, "iso-8859-8"}, {28599, "iso-8859-9"}, {28603, "iso-8859-13"}, {28605, "iso-8859-15"},
    {29001, "x-europa"}, {38598, "iso-8859-8-i"}, {50220, "iso-2022-jp"}, {50221, "csiso2022jp"},
    {50222, "iso-2022-jp"}, {50225, "iso-2022-kr"}, {50227, "x-cp50227"}, {51932, "euc-jp"},
    {51936, "euc-cn"}, {51949, "euc-kr"}, {52936, "hz-gb-2312"}, {54936, "gb18030"},
    {57002, "x-iscii-de"}, {57003, "x-iscii-be"}, {57004, "x-iscii-ta"}, {57005, "x-iscii-te"},
    {57006, "x-iscii-as"}, {57007, "x-iscii-or"}, {57008, "x-iscii-ka"}, {57009, "x-iscii-ma"},
    {57010, "x-iscii-gu"}, {57011, "x-iscii-pa"}, {65000, "utf-7"}, {65001, "utf-8"},
};
// clang-format on
static_assert(std::size(kWindowsCodePages) == 140);

// Ids whose names match no code page but whose text has a known one: GBK
// (named "gbk"), Korean (whose "euc-kr" would lose most Hangul syllables)
// and the ASCII-based DOS sets. Code page 0 would mean UTF-8 here.
struct id_code_page {
  int id;
  int code_page;
};
constexpr id_code_page kDirect[] = {
    {4, 437},   {10, 850},  {28, 858},  {150, 852}, {154, 862}, {155, 855},
    {156, 857}, {160, 860}, {161, 861}, {190, 865}, {197, 775}, {385, 869},
    {386, 851}, {390, 863}, {846, 949}, {850, 936}, {852, 936},
};

constexpr int kUtf16Id = 2000;
constexpr int kUtf8Id = 871;
constexpr int kAl32Utf8Id = 873;

}  // namespace

void ora_dump_charsets::init_cp_tables() {
  tk_log_message(tk_log_trace, "ora_dump_reader::init_cp_tables");
  for (const auto& entry : kOracleCharsets) {
    tk_log_message(tk_log_detail, "Loading Oracle cp %d->[%s]", entry.id, entry.name);
    m_ora_cp_table.emplace(entry.id, entry.name);
  }
  for (const auto& entry : kWindowsCodePages) {
    tk_log_message(tk_log_detail, "Loading MS cp [%s]->%d", entry.name, entry.code_page);
    m_ms_cp_table.emplace(entry.name, entry.code_page);
  }
}

int ora_dump_charsets::get_code_page(int id) const {
  tk_log_message(tk_log_trace, "ora_dump_reader::get_code_page(%d)", id);
  const auto name = m_ora_cp_table.find(id);
  if (name == m_ora_cp_table.end()) {
    tk_log_message(tk_log_detail, "%d not found in ora_cp_table", id);
    return 0;
  }
  tk_log_message(tk_log_detail, "Found ora_cp=%s", name->second.c_str());
  for (const auto& direct : kDirect) {
    if (direct.id == id) {
      tk_log_message(tk_log_detail, "i_ms->second=%d", direct.code_page);
      return direct.code_page;
    }
  }
  const auto page = m_ms_cp_table.find(name->second);
  if (page == m_ms_cp_table.end()) {
    tk_log_message(tk_log_detail, "%s not found in ms_cp_table", name->second.c_str());
    return 0;
  }
  tk_log_message(tk_log_detail, "i_ms->second=%d", page->second);
  return page->second;
}

int ora_dump_charsets::decoding_of(int id) {
  if (id == kUtf16Id) return cp_utf16;
  if (id == kUtf8Id || id == kAl32Utf8Id) return cp_utf8;
  return cp_ansi;
}

int ora_dump_charsets::max_bytes_per_character(int id) {
  constexpr int kFirstMultiByteId = 800;
  return id > 0 && id < kFirstMultiByteId ? 1 : 4;
}

const char* ora_dump_charsets::oracle_name(int id) {
  static constexpr id_name kNames[] = {
      {1, "US7ASCII"},         {31, "WE8ISO8859P1"},    {32, "EE8ISO8859P2"},
      {33, "SE8ISO8859P3"},    {34, "NEE8ISO8859P4"},   {35, "CL8ISO8859P5"},
      {36, "AR8ISO8859P6"},    {37, "EL8ISO8859P7"},    {38, "IW8ISO8859P8"},
      {39, "WE8ISO8859P9"},    {40, "NE8ISO8859P10"},   {46, "WE8ISO8859P15"},
      {47, "BLT8ISO8859P13"},  {170, "EE8MSWIN1250"},   {171, "CL8MSWIN1251"},
      {174, "EL8MSWIN1253"},   {175, "IW8MSWIN1255"},   {176, "TR8MSWIN1254"},
      {177, "AR8MSWIN1256"},   {178, "WE8MSWIN1252"},   {179, "BLT8MSWIN1257"},
      {871, "UTF8"},           {873, "AL32UTF8"},       {2000, "AL16UTF16"},
  };
  for (const id_name& entry : kNames)
    if (entry.id == id) return entry.name;
  return nullptr;
}
