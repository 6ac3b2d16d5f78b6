/*
 * Table tests for the cookie helpers. CollectSetCookies pulls the values out of Set-Cookie header
 * lines. MergeCookies folds new cookies into the kept ones and rewrites both of its arguments in
 * place. CookieName, HasCookieName, JoinUnique and IndexOfText are the name and list helpers the
 * merge is checked against. Each case is one row of input and expected output.
 */
#include "net/cookies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorvel {
namespace {

using List = std::vector<std::string>;

// A header counts only when "Set-Cookie" is followed directly by ": ", in any letter case. From
// each value, everything after the first ";" goes, and ASCII and full-width spaces are trimmed;
// the values are then joined with "; ". Only CRLF separates lines.
TEST(CollectSetCookies, Table) {
  const struct {
    std::string rawHeaders, expected;
  } cases[] = {
      {"HTTP/1.1 200 OK\r\nSet-Cookie: a=1; Path=/; HttpOnly\r\nSet-Cookie: b=2\r\n"
       "set-cookie: c=3\r\n\r\n",
       "a=1; b=2"},
      {"Set-Cookie:a=1", ""},  // no ": " after the name: not a cookie line
      {"Set-Cookie : a=1", ""},
      {"X-Set-Cookie: a=1", ""},
      {"HTTP/1.1 200 OK\r\nContent-Type: text/html", ""},
      {"", ""},
      {"Set-Cookie:   a=1  ; Path=/", "a=1"},
      {"Set-Cookie: a=1;", "a=1"},
      {"Set-Cookie: \xA1\xA1n=1\xA1\xA1; x", "n=1"},  // full-width spaces are trimmed too
      {"Set-Cookie: ", ""},                           // an empty value still adds a piece
      {"Set-Cookie: \r\nSet-Cookie: b=2", "; b=2"},
      // Without a ";" every "Set-Cookie:" goes, whatever its letter case.
      {"Set-Cookie: a=x SET-COOKIE:y", "a=x y"},
      {"Set-Cookie: a=1\nSet-Cookie: b=2", "a=1\n b=2"},  // a lone LF does not split
      // Taking the marker out never makes a line break of a lone CR and a lone LF.
      {"Set-Cookie: b=4\rSet-Cookie:\n", "b=4\n"},
      {"Set-Cookie: b=4\r\rset-cookie:\nx", "b=4\nx"},
      // A UTF-8 value (read as CP936) keeps the next line apart.
      {"Set-Cookie: n=\xE4\xB8\xAD\r\nSet-Cookie: b=2", "n=\xE4\xB8\xAD; b=2"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CollectSetCookies(c.rawHeaders), c.expected) << c.rawHeaders;
  }
}

// New pieces come first, then old ones whose names are not among them. An exact lowercase
// "deleted" value removes that name: the old a=1 goes, but a new a=2 beside it stays. Names are
// case sensitive, and a piece without "=" is named by its whole text. Repeated old names keep the
// first piece only, while new pieces collapse only when identical. Spaces inside a piece are
// removed, as "sid = x y" becomes "sid=xy".
TEST(MergeCookies, Table) {
  const struct {
    std::string cookies, newCookies, expected, newCookiesAfter;
  } cases[] = {
      {"a=1; b=2", "b=3; c=deleted; d=4", "b=3; d=4; a=1", "b=3;c=deleted;d=4"},
      {"", "", "", ""},
      {"a=1", "", "a=1", ""},
      {"", "x=1;y=2;", "x=1; y=2", "x=1;y=2;"},
      {"a=1", "a=deleted", "", "a=deleted"},
      {"a=1", "a=2; a=deleted", "a=2", "a=2;a=deleted"},
      {"x=1; x=2", "", "x=1", ""},
      {"", "x=1; x=2", "x=1; x=2", "x=1;x=2"},
      {"", "x=1; x=1", "x=1", "x=1;x=1"},
      {"a=1", "A=2", "A=2; a=1", "A=2"},
      {"a=Deleted", "", "a=Deleted", ""},
      {"a=deleted; b=1", "", "b=1", ""},
      {"x", "=deleted", "x", "=deleted"},
      {"a=1", "deleted", "deleted; a=1", "deleted"},
      {"sid = x y", "", "sid=xy", ""},
      {"a=1\xA1\xA1;b=2", "c = 3", "c=3; a=1; b=2", "c=3"},
      {"a=1;;b=2", "", "a=1; ; b=2", ""},
      {"flag", "flag=1", "flag=1", "flag=1"},
      {"", "x;;x", "x; ", "x;;x"},  // the repeat goes, the empty piece stays last
  };
  for (const auto& c : cases) {
    std::string cookies = c.cookies;
    std::string newCookies = c.newCookies;
    const std::string merged = MergeCookies(cookies, newCookies);
    EXPECT_EQ(merged, c.expected) << c.cookies << " + " << c.newCookies;
    // The first argument is overwritten with the merged result as well as returned.
    EXPECT_EQ(cookies, c.expected) << c.cookies << " + " << c.newCookies;
    // The second argument is rewritten with its spaces removed. For example, "b=3; c=deleted; d=4"
    // becomes "b=3;c=deleted;d=4", which keeps the deleted piece and any trailing ";".
    EXPECT_EQ(newCookies, c.newCookiesAfter) << c.cookies << " + " << c.newCookies;
  }
}

// The name is the text before the first "=", or the whole piece when there is none, trimmed of
// ASCII and full-width spaces.
TEST(CookieName, Table) {
  const struct {
    std::string piece, expected;
  } cases[] = {
      {"a=1", "a"},       {" a =1", "a"}, {"a=b=c", "a"}, {"flag", "flag"},
      {" flag ", "flag"}, {"=x", ""},     {"", ""},       {"\xA1\xA1n\xA1\xA1=v", "n"},
  };
  for (const auto& c : cases) EXPECT_EQ(CookieName(c.piece), c.expected) << c.piece;
}

// Compares the names of the list's pieces exactly. "a=1" is not a name, "A" does not match "a",
// and an empty name matches an empty piece.
TEST(HasCookieName, Table) {
  const struct {
    List list;
    std::string name;
    bool expected;
  } cases[] = {
      {{"a=1", "b=2"}, "b", true}, {{"a=1"}, "a=1", false}, {{"A=1"}, "a", false},
      {{"flag"}, "flag", true},    {{"", "x=1"}, "", true}, {{}, "", false},
  };
  for (const auto& c : cases) EXPECT_EQ(HasCookieName(c.list, c.name), c.expected) << c.name;
}

// Splits on the separator and keeps the first of each repeated piece. A separator at the very end
// adds no empty piece, as "a; a; " gives "a" and ";" gives "". One in the middle does add an empty
// piece, which is kept once: "a;;b;;c" gives "a;;b;c".
TEST(JoinUnique, Table) {
  const struct {
    std::string text, separator, expected;
  } cases[] = {
      {"a; b; a", "; ", "a; b"}, {"", "; ", ""},      {"a;;b;;c", ";", "a;;b;c"}, {";", ";", ""},
      {"a; a; ", "; ", "a"},     {"a;A", ";", "a;A"}, {"x;;x", ";", "x;"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JoinUnique(c.text, c.separator), c.expected) << c.text << " / " << c.separator;
  }
}

// Returns the 1-based position of the first exact match, or -1 when there is none. For example,
// "a" in {a, b, a} is 1, and "" in {x, ""} is 2.
TEST(IndexOfText, Table) {
  const struct {
    List list;
    std::string text;
    int expected;
  } cases[] = {
      {{"a", "b", "a"}, "a", 1}, {{"a", "b", "a"}, "b", 2}, {{"a", "b"}, "c", -1},
      {{"A"}, "a", -1},          {{"x", ""}, "", 2},        {{}, "", -1},
  };
  for (const auto& c : cases) EXPECT_EQ(IndexOfText(c.list, c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace quorvel
