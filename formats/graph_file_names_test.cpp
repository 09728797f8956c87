/*
 * Checks the translations between names, words and formats with tables of inputs and expected
 * answers, each run in a loop that names the failing row. The word test goes round in a circle,
 * from format to word and back to the format, and on the way rebuilds the list shown in usage
 * messages.
 */
#include "formats/graph_file_names.h"

#include <gtest/gtest.h>

TEST(GraphFileNames, TellsTheFormatByTheExtensionInAnyCase) {
  // The empty answers cover a missing extension, an unknown one, a dot in the directory part and a
  // dot with nothing after it.
  const std::pair<const char*, std::optional<GraphFileFormat>> cases[] = {
      {"m.txt", GraphFileFormat::kRaw},
      {"m.RAW", GraphFileFormat::kRaw},
      {"dir/m.csv", GraphFileFormat::kCsv},
      {"M.CSV", GraphFileFormat::kCsv},
      {"g.dl", GraphFileFormat::kDl},
      {"net.##h", GraphFileFormat::kUcinet},
      {"net.##D", GraphFileFormat::kUcinet},
      {"n.xml", GraphFileFormat::kDynetml},
      {"n.DyNetML", GraphFileFormat::kDynetml},
      {"n.GraphML", GraphFileFormat::kGraphml},
      {"n.NET", GraphFileFormat::kPajek},
      {"n.gml", GraphFileFormat::kGml},
      {"n.gexf", GraphFileFormat::kGexf},
      {"a.b.csv", GraphFileFormat::kCsv},
      {"net", std::nullopt},
      {"m.tsv", std::nullopt},
      {"dir.csv/m", std::nullopt},
      {"m.csv.bak", std::nullopt},
      {"", std::nullopt},
      {"m.", std::nullopt},
  };
  for (const auto& [name, format] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(graphFileFormatOfName(name), format);
  }
}

TEST(GraphFileNames, ParsesFormatWordsAndMapsThemToFileTypes) {
  const std::pair<GraphFileFormat, std::optional<GraphFileType>> formats[] = {
      {GraphFileFormat::kRaw, GRAPH_FILE_RAW},   {GraphFileFormat::kCsv, GRAPH_FILE_CSV},
      {GraphFileFormat::kDl, GRAPH_FILE_DL},     {GraphFileFormat::kUcinet, GRAPH_FILE_UCINET},
      {GraphFileFormat::kDynetml, std::nullopt}, {GraphFileFormat::kGraphml, std::nullopt},
      {GraphFileFormat::kPajek, std::nullopt},   {GraphFileFormat::kGml, std::nullopt},
      {GraphFileFormat::kGexf, std::nullopt},    {GraphFileFormat::kEdges, std::nullopt},
  };
  // Joined in the order of the table above, the words must equal the usage text, so a new format
  // needs its word at the same place in both.
  std::string words;
  for (const auto& [format, type] : formats) {
    const std::string_view word = graphFileFormatWord(format);
    SCOPED_TRACE(word);
    EXPECT_EQ(parseGraphFileFormat(word), format);
    EXPECT_EQ(graphFileTypeOf(format), type);
    words += (words.empty() ? "" : ", ") + std::string(word);
  }
  EXPECT_EQ(words, kGraphFileFormatWords);
  EXPECT_EQ(parseGraphFileFormat("UCINET"), GraphFileFormat::kUcinet);
  EXPECT_EQ(parseGraphFileFormat("matrix"), std::nullopt);
  EXPECT_EQ(parseGraphFileFormat(""), std::nullopt);
}

TEST(GraphFileNames, StripsTheUcinetExtensionWhereverItStands) {
  // The cut takes the last four characters even when the match lies earlier: "a.##Dx" loses "##Dx"
  // and keeps "a.".
  const std::pair<const char*, const char*> cases[] = {
      {"net.##h", "net"}, {"net.##H", "net"},     {"net.##d", "net"}, {"net.##D", "net"}, {"net", "net"},
      {"a.##Dx", "a."},   {"net.csv", "net.csv"}, {"", ""},           {"d/n.##h", "d/n"}, {"net.##hh", "net."},
  };
  for (const auto& [name, base] : cases) {
    SCOPED_TRACE(name);
    EXPECT_EQ(stripUcinetExtension(name), base);
  }
}
