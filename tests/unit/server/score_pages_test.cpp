#include <gtest/gtest.h>

#include "server/score_pages.h"

// Worked out by hand from the UTF-8 tables: each byte outside a valid sequence is one U+FFFD.
TEST(ScorePagesTest, InvalidUtf8BytesAreEachReplaced) {
    const std::string fffd = "\xEF\xBF\xBD";
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80", "\xC3\xA4 \xE2\x82\xAC \xF0\x9F\x98\x80"},
        {"a\xE4o", "a" + fffd + "o"},                    // Latin-1 a-umlaut alone
        {"\xC0\xAF", fffd + fffd},                       // overlong "/"
        {"\xE0\x80\xAF", fffd + fffd + fffd},            // overlong "/" in three bytes
        {"\xF0\x8F\xBF\xBF", fffd + fffd + fffd + fffd}, // overlong U+FFFF
        {"\xF5\x80\x80\x80", fffd + fffd + fffd + fffd}, // no such lead byte
        {"\xED\xA0\x80", fffd + fffd + fffd},            // a surrogate
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // above U+10FFFF
        {"\xE2\x82", fffd + fffd},                       // cut short at the end
        {"\xE2\x82x", fffd + fffd + "x"},
        {"\xFF", fffd},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(repairedUtf8(text), expected) << testing::PrintToString(text);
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

TEST(ScorePagesTest, JsonHoldsRanksEscapedNamesAndScoresAsNumbers) {
    const std::vector<RankedScore> scores = {{"a\"b\\c", 900}, {"\t\x1f<\xE4>", -5}, {"", 0}};
    EXPECT_EQ(scoresJson(scores), "[{\"rank\":1,\"name\":\"a\\\"b\\\\c\",\"score\":900},"
                                  "{\"rank\":2,\"name\":\"\\u0009\\u001f<\xEF\xBF\xBD>\","
                                  "\"score\":-5},{\"rank\":3,\"name\":\"\",\"score\":0}]\n");
    EXPECT_EQ(scoresJson({}), "[]\n");
}

TEST(ScorePagesTest, PageEscapesNamesAndHasNoScript) {
    const std::string page =
        leaderboardPage({{"<script>x</script>", 7}, {"Tom & 'Jo' \"J\"", 3}}, "srv <1.0>");
    for (const char* part :
         {"<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">",
          "<tr><td>1</td><td>&lt;script&gt;x&lt;/script&gt;</td><td>7</td></tr>",
          "<tr><td>2</td><td>Tom &amp; &#39;Jo&#39; &quot;J&quot;</td><td>3</td></tr>",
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
