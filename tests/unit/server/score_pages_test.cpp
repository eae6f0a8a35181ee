#include <gtest/gtest.h>

#include "server/score_pages.h"

// Worked out by hand from the Latin-1 and UTF-8 tables.
TEST(ScorePagesTest, NamesAreReadAsLatin1WithControlCharactersEscaped) {
    const std::pair<std::string, std::string> cases[] = {
        {"J\xFCrgen", "J\xC3\xBCrgen"},
        {"\xE4\xF6\xE9 \xA0\xFF", "\xC3\xA4\xC3\xB6\xC3\xA9 \xC2\xA0\xC3\xBF"},
        {"~ }", "~ }"},
        {std::string("\x00\x1F\x20", 3), "\\x00\\x1f "},
        {"\x7F\x80\x9F", "\\x7f\\x80\\x9f"},
        {"\x1B[31m", "\\x1b[31m"},
        {"a\\x1b", "a\\\\x1b"}, // typed, not the Escape byte: the two must differ
        {"\xC3\xA4", "\xC3\x83\xC2\xA4"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(shownName(name), shown) << testing::PrintToString(name);
}

TEST(ScorePagesTest, OnlyAnAcceptNamingHtmlGetsThePage) {
    const std::pair<const char*, bool> cases[] = {
        {"text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8", true},
        {"application/json, TEXT/HTML ; level=1", true},
        {"text/html;q=0", false},
        {"text/html; q=0.0, text/plain", false},
        {"*/*", false},
        {"text/*", false},
        {"", false},
        {"text/htmlx", false},
    };
    for (const auto& [accept, expected] : cases)
        EXPECT_EQ(acceptsHtml(accept), expected) << accept;
}

TEST(ScorePagesTest, JsonHoldsRanksShownNamesScoresAndProof) {
    const std::vector<RankedScore> scores = {{"a\"b\\c", 900, 0}, {"\t<\xE4>", -5, 12}, {"", 0, 0}};
    EXPECT_EQ(scoresJson(scores),
              "[{\"rank\":1,\"name\":\"a\\\"b\\\\\\\\c\",\"score\":900,\"verified\":false},"
              "{\"rank\":2,\"name\":\"\\\\x09<\xC3\xA4>\",\"score\":-5,\"verified\":true,"
              "\"replay\":\"/replays/12\"},"
              "{\"rank\":3,\"name\":\"\",\"score\":0,\"verified\":false}]\n");
    EXPECT_EQ(scoresJson({}), "[]\n");
}

TEST(ScorePagesTest, PageEscapesNamesLinksReplaysAndHasNoScript) {
    const std::string page = leaderboardPage(
        {{"<script>x</script>", 7, 0}, {"Tom & 'Jo' \"J\"", 3, 5}, {"J\xFCrgen\x1B", 2, 0}},
        "srv <1.0>");
    for (const char* part :
         {"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
          "<tr><td>1</td><td>&lt;script&gt;x&lt;/script&gt;</td><td>7</td><td></td></tr>",
          "<tr><td>2</td><td>Tom &amp; &#39;Jo&#39; &quot;J&quot;</td><td>3</td><td><a "
          "href=\"/replays/5\"",
          "<tr><td>3</td><td>J\xC3\xBCrgen\\x1b</td><td>2</td><td></td></tr>",
          "<footer>srv &lt;1.0&gt;</footer>"})
        EXPECT_NE(page.find(part), std::string::npos) << part;
    EXPECT_EQ(page.find("<script"), std::string::npos);
    EXPECT_NE(leaderboardPage({}, "").find("No scores yet."), std::string::npos);
}

// Passwords never reach a log line; the rest of the location stays readable.
TEST(ScorePagesTest, StoreLocationsAreShownWithoutPasswords) {
    const std::pair<const char*, const char*> cases[] = {
        {"scores.db", "scores.db"},
        {"postgresql://app:s3cret@db.example/orbelle", "postgresql://app:***@db.example/orbelle"},
        {"postgres://app@/orbelle?host=/run&password=pw&port=5",
         "postgres://app@/orbelle?host=/run&password=***&port=5"},
        {"postgresql://db:5432/orbelle", "postgresql://db:5432/orbelle"},
    };
    for (const auto& [location, shown] : cases)
        EXPECT_EQ(storeDisplayName(location), shown);
}
