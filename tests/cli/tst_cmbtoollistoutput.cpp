// The exact bytes `list` writes, in every format, for indexes of every
// shape: names with control characters, invalid UTF-8, Shift-JIS, each kind
// of line break, odd lines, errors. The fixtures were listed by the plain
// line-by-line reader; a faster way of listing must write the same bytes.
#include "cmbtestfiles.h"
#include "cmbtoolrun.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A literal with its NULs kept.
template <qsizetype N> QByteArray B(const char (&Text)[N])
{
    // N counts the literal's closing NUL, so N - 1 drops only that one; passing an explicit length
    // keeps any NUL inside the text, which the plain char pointer constructor would stop at.
    // B("a\000b") has N = 4 and gives three bytes.
    return QByteArray(Text, N - 1);
}

// The header lines end in CRLF and the entries in LF alone. Offsets rise by 7 and sizes by 3. The
// expected rows hold no entry at offset 63: the CR just before that name's closing bracket ends
// the line, so the half before it has no closing bracket, the half after it is a lone bracket, and
// neither is a section. Everything but that entry is valid UTF-8, and the rows show it listed as
// UTF-8 without --encoding.
const QByteArray IxControls =
    B("[BinaryCombineData]\015\012"
      "data.bin\015\012"
      "\015\012"
      "[esc\033]0;pwned\007.txt]\012"
      "0\012"
      "1\012"
      "\012"
      "[tab\011here\\x.txt]\012"
      "7\012"
      "4\012"
      "\012"
      "[dir\\c1x\302\23331m.txt]\012"
      "14\012"
      "7\012"
      "\012"
      "[deleted.t\177\001\010xt]\012"
      "21\012"
      "10\012"
      "\012"
      "[abcdefg\302\233.txt]\012"
      "28\012"
      "13\012"
      "\012"
      "[r\342\200\256txt.exe]\012"
      "35\012"
      "16\012"
      "\012"
      "[a\342\200\250b\342\200\251c\342\201\246d\342\201\251e\342\200\252]\012"
      "42\012"
      "19\012"
      "\012"
      "[near\302\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt]\012"
      "49\012"
      "22\012"
      "\012"
      "[quote\"back\\slash/sl.txt]\012"
      "56\012"
      "25\012"
      "\012"
      "[\351\225\267\343\201\204\345\220\215\345\211\215\343\201\256\343\203\225\343\202\251\343"
      "\203\253\343\203\200\\\351\225\267\343\201\204\345\220\215\345\211\215\343\201\256\343\203"
      "\225\343\202\241\343\202\244\343\203\253\345\220\215.txt\013\014\015]\012"
      "63\012"
      "28\012"
      "\012"
      "[0123456789abcdef0123456789abcdef\037]\012"
      "70\012"
      "31\012"
      "\012"
      "[\033]\012"
      "77\012"
      "34\012"
      "\012"
      "[plain\\ok.txt]\012"
      "84\012"
      "37\012"
      "\012"
      "");
// Uses CRLF throughout. The first name is valid UTF-8, and the next three hold a stray byte, a
// sequence cut short before its bracket, and an overlong form. Because the text as a whole is not
// valid UTF-8, the rows without --encoding come out byte for byte the same as the --encoding=cp932
// rows.
const QByteArray IxInvalidUtf8 =
    B("[BinaryCombineData]\015\012"
      "data.bin\015\012"
      "\015\012"
      "[\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt]\015\012"
      "0\015\012"
      "1\015\012"
      "\015\012"
      "[bad\377byte]\015\012"
      "7\015\012"
      "4\015\012"
      "\015\012"
      "[cut\343\201]\015\012"
      "14\015\012"
      "7\015\012"
      "\015\012"
      "[over\300\257long]\015\012"
      "21\015\012"
      "10\015\012"
      "\015\012"
      "[ok.txt]\015\012"
      "28\015\012"
      "13\015\012"
      "\015\012"
      "");
// Shift-JIS names. In the first name three bytes are 0x5C, and two of them are the second byte of
// a pair. The lone lead byte before the bracket in "lead" takes that bracket as its trail byte
// under CP932, so that line is no section and the CP932 rows skip offset 28. The --encoding=utf8
// rows list it.
const QByteArray IxCp932 = B("[BinaryCombineData]\015\012"
                             "data.bin\015\012"
                             "\015\012"
                             "[\203\\\203t\203g\\\225\\\216\206.txt]\015\012"
                             "0\015\012"
                             "1\015\012"
                             "\015\012"
                             "[\266\305\\hankaku.txt]\015\012"
                             "7\015\012"
                             "4\015\012"
                             "\015\012"
                             "[esc\033name\201@.txt]\015\012"
                             "14\015\012"
                             "7\015\012"
                             "\015\012"
                             "[undefined\200\240\375\376\377]\015\012"
                             "21\015\012"
                             "10\015\012"
                             "\015\012"
                             "[lead\203]\015\012"
                             "28\015\012"
                             "13\015\012"
                             "\015\012"
                             "[\207@\207\220\355@\372@]\015\012"
                             "35\015\012"
                             "16\015\012"
                             "\015\012"
                             "");
// The header uses LF. The entries use CRLF, LF, and CR alone, and a CR that stands by itself is a
// blank line. Blanks around a section or a number are trimmed, while blanks inside the brackets
// stay. Numbers may be hexadecimal with $, 0x, X or 0X, or carry a sign: $1F is 31, 0x10 is 16,
// X7fffffff is 2147483647, +12 is 12, and 0XFFFFFFFF wraps to -1. The last section has only one
// number and is not listed.
const QByteArray IxLineEnds = B("[BinaryCombineData]\012"
                                "data.bin\012"
                                "\012"
                                "[crlf]\015\012"
                                "1\015\012"
                                "2\015\012"
                                "\015\012"
                                "[lf]\012"
                                "3\012"
                                "4\012"
                                "\012"
                                "[cr]\0155\0156\015\015  \011[blanks around]\011 \015\012"
                                " \0119 \015\012"
                                " 10\011\015\012"
                                "[ inner blanks ]\015\012"
                                "$1F\015\012"
                                "0x10\015\012"
                                "[hex and sign]\015\012"
                                "X7fffffff\015\012"
                                "-5\015\012"
                                "[+plus]\015\012"
                                "+12\015\012"
                                "0XFFFFFFFF\015\012"
                                "[two lines only]\015\012"
                                "1\015\012"
                                "");
// Entries have no blank line between them, and the file ends on the size "4" with no line break.
// Both entries must still be listed.
const QByteArray IxLastLines = B("[BinaryCombineData]\015\012"
                                 "data.bin\015\012"
                                 "\015\012"
                                 "[a]\015\012"
                                 "1\015\012"
                                 "2\015\012"
                                 "[b]\015\012"
                                 "3\015\012"
                                 "4");
// The name runs from the first bracket to the last, so "[a]b]" gives a]b, "[]" gives an empty
// name, and "[[double]]" gives [double]. "[no end" and "text [not a section]" are skipped without
// taking the line after them. The lowercase header line followed by "other.bin" yields no entry
// and no error. A section followed by a line that is not a number fails, as IxSectionAsNumber
// shows, so this line must be taken as the header whatever its case.
const QByteArray IxOddSections = B("[BinaryCombineData]\015\012"
                                   "data.bin\015\012"
                                   "\015\012"
                                   "[a]b]\015\012"
                                   "1\015\012"
                                   "2\015\012"
                                   "[]\015\012"
                                   "3\015\012"
                                   "4\015\012"
                                   "[no end\015\012"
                                   "[[double]]\015\012"
                                   "5\015\012"
                                   "6\015\012"
                                   "text [not a section]\015\012"
                                   "[binarycombinedata]\015\012"
                                   "other.bin\015\012"
                                   "[after header]\015\012"
                                   "7\015\012"
                                   "8\015\012"
                                   "]\015\012"
                                   "[z]\015\012"
                                   "10\015\012"
                                   "11\015\012"
                                   "");
// Two good entries come before the one whose offset is "ten". The rows expect exit code 2 and an
// empty standard output, so nothing may be written before the whole index is read.
const QByteArray IxBadNumber = B("[BinaryCombineData]\015\012"
                                 "data.bin\015\012"
                                 "\015\012"
                                 "[a]\015\012"
                                 "0\015\012"
                                 "1\015\012"
                                 "\015\012"
                                 "[b]\015\012"
                                 "7\015\012"
                                 "4\015\012"
                                 "\015\012"
                                 "[c]\015\012"
                                 "ten\015\012"
                                 "3\015\012"
                                 "");
// LF followed by CR counts as two breaks, which leaves an empty line where the offset of [lfcr]
// should be. The result is exit code 2.
const QByteArray IxLfCr = B("[BinaryCombineData]\015\012"
                            "data.bin\015\012"
                            "\015\012"
                            "[lfcr]\012"
                            "\0157\012"
                            "\0158\012"
                            "\015");
// A section line where the offset should be is an error, not a new entry.
const QByteArray IxSectionAsNumber = B("[BinaryCombineData]\015\012"
                                       "data.bin\015\012"
                                       "\015\012"
                                       "[x]\015\012"
                                       "[y]\015\012"
                                       "9\015\012"
                                       "");
// 2147483648 is one more than the largest 32-bit signed int and fails with code 2. In IxLineEnds,
// 0XFFFFFFFF in hexadecimal wraps to -1 instead.
const QByteArray IxOverflow = B("[BinaryCombineData]\015\012"
                                "data.bin\015\012"
                                "\015\012"
                                "[a]\015\012"
                                "2147483648\015\012"
                                "1\015\012"
                                "");
// No bytes at all: exit code 2, empty standard output.
const QByteArray IxEmpty = B("");
// Text with no header and no section also fails with code 2.
const QByteArray IxNoSection = B("just text\015\012"
                                 "no brackets\015\012"
                                 "");
// A header with no entries is not an error. The line formats print nothing, and json prints an
// empty array.
const QByteArray IxHeaderOnly = B("[BinaryCombineData]\015\012"
                                  "data.bin\015\012"
                                  "\015\012"
                                  "");
// Reading stops at the NUL, so "[cut" has no closing bracket and becomes no section. [never],
// which comes after the NUL, is not read. Only "before" is listed.
const QByteArray IxNul = B("[BinaryCombineData]\015\012"
                           "data.bin\015\012"
                           "\015\012"
                           "[before]\015\012"
                           "0\015\012"
                           "1\015\012"
                           "\015\012"
                           "[cut\000after]\015\012"
                           "1\015\012"
                           "2\015\012"
                           "[never]\015\012"
                           "0\015\012"
                           "1\015\012"
                           "\015\012"
                           "");
// A byte-order mark before the header is skipped, so the header is still found. The same three
// bytes inside a name are kept as they are in every format, json included.
const QByteArray IxBom = B("\357\273\277[BinaryCombineData]\015\012"
                           "data.bin\015\012"
                           "\015\012"
                           "[\357\273\277bom name]\015\012"
                           "0\015\012"
                           "1\015\012"
                           "\015\012"
                           "[x]\015\012"
                           "7\015\012"
                           "4\015\012"
                           "\015\012"
                           "");
// Shift-JIS without an ASCII control: a C1 control from a single byte, a
// mark and an ideographic space, and a name with 0x80 and 0x5C as trail bytes.
const QByteArray IxCp932NoAsciiControl =
    B("[BinaryCombineData]\015\012data.bin\015\012\015\012[a\200b.txt]"
      "\015\0121\015\0122\015\012\015\012[\201\246note\201@.txt]\015\0123\015\0124\015\012\015\012["
      "\203\200\203\\\\\225\\.txt]\015\0125\015\0126\015\012");

// A large index made of pseudo-random but fixed entries: names of every
// length (some longer than a read window), control characters and their
// look-alikes, every kind of line break and blank, hexadecimal and negative
// numbers, lines that are no sections. Cp932 names use Shift-JIS pairs,
// 0x5C trail bytes among them, so that the text is not UTF-8.
QByteArray LargeIndex(bool Cp932)
{
    // A fixed seed makes the text the same on every run, which the ten hashes in LargeIndex_data
    // depend on.
    quint32 state = 12345;
    // A linear congruential step on 32 bits. The shift drops the low eight bits, whose cycle under
    // this kind of step is short, and the modulus maps the rest to 0 .. Range-1. Each call moves
    // the state, so adding, removing or reordering a call anywhere below changes every byte that
    // follows and every expected hash.
    const auto next = [&state](quint32 Range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % Range;
    };
    // Twenty-eight pieces. Five plain ones come first, because the loop below draws from only
    // those five three times in four. The rest are blanks, separators, brackets and a quote,
    // multi-byte letters, ASCII and C1 controls, and format characters together with look-alikes
    // that are not escaped.
    static const char *const utf8Pieces[] = {
        "a",      "Z",      "0",      ".",      "_",      " ",      "\\",
        "/",      "[",      "]",      "\"",     "日本",   "ソ",     "表紙",
        "\x1b",   "\t",     "\x7f",   "\x01",   "\u0085", "\u009b", "\u00a0",
        "\u202e", "\u2028", "\u2066", "\u2030", "\u2065", "\u00e9", "\U0001F600"};
    // Twenty-four pieces with the same first five. They include two-byte pairs whose trail byte is
    // 0x5C, single-byte letters, controls, and the single bytes 0x80 and 0xA0.
    static const char *const cp932Pieces[] = {
        "a",    "Z",    "0",  ".",        "_",        " ",        "\\",       "/",
        "[",    "]",    "\"", "\x83\x5c", "\x95\x5c", "\x82\xa0", "\x88\x9f", "\xb1",
        "\xdf", "\x1b", "\t", "\x7f",     "\x81\x40", "\x87\x40", "\x80",     "\xa0"};
    // pieceCount must match the array pieces points at, since next(pieceCount) indexes it.
    const char *const *pieces = Cp932 ? cp932Pieces : utf8Pieces;
    const quint32 pieceCount = Cp932 ? std::size(cp932Pieces) : std::size(utf8Pieces);
    // Index 0 is CRLF, 1 is LF and 2 is CR.
    static const char *const breaks[] = {"\r\n", "\n", "\r"};

    // The header ends in CRLF in both variants.
    QByteArray text = "[BinaryCombineData]\r\nlarge.bin\r\n\r\n";
    // 250000 entries. Every twenty-thousandth one, twelve in all, gets a very long name.
    for (int i = 0; i < 250000; ++i) {
        // Seven in ten entries use CRLF, and the rest split evenly between LF and CR. The ternary
        // calls next(2) only on the second branch, and that call is part of the fixed sequence
        // too. One entry uses the same break on all its lines.
        const char *const eol = breaks[next(10) < 7 ? 0 : next(2) + 1];
        // One entry in fifty is preceded by a line with brackets inside it that the reader must
        // skip.
        if (next(50) == 0)
            text += QByteArray("note [not a section]") + eol;
        // Takes the first 0, 1 or 2 bytes of " \t", so one entry in twenty starts with nothing, a
        // space, or a space and a tab before its bracket.
        if (next(20) == 0)
            text += QByteArray(" \t", int(next(3)));
        text += '[';
        // Every name starts with dir, a number from 0 to 96, and a backslash, so a name is never
        // empty.
        text += "dir" + QByteArray::number(next(97)) + '\\';
        // When i is 19999, 39999 and so on, the name gets 40000 pieces, which is longer than a
        // read window. Otherwise it gets 0 to 39 pieces.
        const quint32 length = i % 20000 == 19999 ? 40000 : next(40);
        // With a zero-length name, the name is only the dir prefix.
        for (quint32 k = 0; k < length; ++k) {
            // Mostly plain letters, as real names are.
            text += next(4) ? pieces[next(5)] : pieces[next(pieceCount)];
        }
        // Pieces can themselves be brackets, so this one is not always the only closing bracket on
        // the line.
        text += ']';
        // One entry in twenty has blanks after the closing bracket, and these must be trimmed.
        if (next(20) == 0)
            text += " \t";
        text += eol;
        // The offset is below 2^30, so it fits a signed 32-bit number in decimal and in
        // hexadecimal.
        const quint32 offset = next(1u << 30);
        // One offset in ten is written in lowercase hexadecimal after a $. For example, 255
        // becomes $ff.
        text +=
            (next(10) == 0 ? "$" + QByteArray::number(offset, 16) : QByteArray::number(offset)) +
            eol;
        // One size in ten gets a minus sign. Sizes are below 100000.
        text += (next(10) == 0 ? QByteArray("-") : QByteArray()) +
                QByteArray::number(next(100000)) + eol;
        // Two entries in three are followed by a blank line that uses the entry's own break.
        if (next(3))
            text += eol;
    }
    return text;
}

} // namespace

// Qt Test calls each slot ending in _data first to build its rows, then calls the slot of the same
// name once for each row.
class TstCmbToolListOutput : public QObject
{
    Q_OBJECT

private slots:
    // Every fixture against every output format, with the exit code expected.
    void Output_data();
    void Output();
    // One name far longer than a read window.
    void LongName();
    // Generated indexes of more than 8 MiB, checked by hash.
    void LargeIndex_data();
    void LargeIndex();
};

// Each row gives the index bytes, the arguments after list, the exit code and the exact standard
// output. No option lists names and escapes controls. -l writes offset, tab, size, tab, name. -v
// right-aligns offset and size in ten columns. -0 writes each raw name followed by a NUL. --json
// writes one object per entry. --encoding forces how the names are decoded.
void TstCmbToolListOutput::Output_data()
{
    QTest::addColumn<QByteArray>("index");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("out");

    QTest::newRow("controls, names")
        << IxControls << QStringList{} << 0
        << B("esc\\033]0;pwned\\a.txt\012"
             "tab\\there\\x.txt\012"
             "dir\\c1x\\302\\23331m.txt\012"
             "deleted.t\\177\\001\\bxt\012"
             "abcdefg\\302\\233.txt\012"
             "r\\342\\200\\256txt.exe\012"
             "a\\342\\200\\250b\\342\\200\\251c\\342\\201\\246d\\342\\201\\251e\\342\\200\\252\012"
             "near\302\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt\012"
             "quote\"back\\slash/sl.txt\012"
             "0123456789abcdef0123456789abcdef\\037\012"
             "\\033\012"
             "plain\\ok.txt\012"
             "");
    // The same escaping as the names row, with offset and size in decimal in front, each followed
    // by a tab.
    QTest::newRow("controls, long")
        << IxControls << QStringList{QStringLiteral("-l")} << 0
        << B("0\0111\011esc\\033]0;pwned\\a.txt\012"
             "7\0114\011tab\\there\\x.txt\012"
             "14\0117\011dir\\c1x\\302\\23331m.txt\012"
             "21\01110\011deleted.t\\177\\001\\bxt\012"
             "28\01113\011abcdefg\\302\\233.txt\012"
             "35\01116\011r\\342\\200\\256txt.exe\012"
             "42\01119\011a\\342\\200\\250b\\342\\200\\251c\\342\\201\\246d\\342\\201\\251e\\342\\2"
             "00\\252\012"
             "49\01122\011near\302\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt\012"
             "56\01125\011quote\"back\\slash/sl.txt\012"
             "70\01131\0110123456789abcdef0123456789abcdef\\037\012"
             "77\01134\011\\033\012"
             "84\01137\011plain\\ok.txt\012"
             "");
    // Each number fills ten columns, padded on the left with spaces, and the columns are separated
    // by one space. 0 becomes nine spaces and a 0.
    QTest::newRow("controls, verbose")
        << IxControls << QStringList{QStringLiteral("-v")} << 0
        << B("         0          1 esc\\033]0;pwned\\a.txt\012"
             "         7          4 tab\\there\\x.txt\012"
             "        14          7 dir\\c1x\\302\\23331m.txt\012"
             "        21         10 deleted.t\\177\\001\\bxt\012"
             "        28         13 abcdefg\\302\\233.txt\012"
             "        35         16 r\\342\\200\\256txt.exe\012"
             "        42         19 "
             "a\\342\\200\\250b\\342\\200\\251c\\342\\201\\246d\\342\\201\\251e\\342\\200\\252\012"
             "        49         22 "
             "near\302\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt\012"
             "        56         25 quote\"back\\slash/sl.txt\012"
             "        70         31 0123456789abcdef0123456789abcdef\\037\012"
             "        77         34 \\033\012"
             "        84         37 plain\\ok.txt\012"
             "");
    // No escaping and no newline: each name's raw bytes, ESC and BEL included, are followed by a
    // single NUL, down to the last one.
    QTest::newRow("controls, null")
        << IxControls << QStringList{QStringLiteral("-0")} << 0
        << B("esc\033]0;pwned\007.txt\000tab\011here\\x.txt\000dir\\c1x\302\23331m.txt\000deleted."
             "t\177\001\010xt\000abcdefg\302\233.txt\000r\342\200\256txt."
             "exe\000a\342\200\250b\342\200\251c\342\201\246d\342\201\251e\342\200\252\000near\302"
             "\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt\000quote\"back\\slash/"
             "sl.txt\0000123456789abcdef0123456789abcdef\037\000\033\000plain\\ok.txt\000");
    QTest::newRow("controls, json")
        << IxControls << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"esc\\u001b]0;pwned\\u0007.txt\",\"offset\":0,\"size\":1},\012"
             "{\"name\":\"tab\\u0009here\\\\x.txt\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"dir\\\\c1x\\u009b31m.txt\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"deleted.t\\u007f\\u0001\\u0008xt\",\"offset\":21,\"size\":10},\012"
             "{\"name\":\"abcdefg\\u009b.txt\",\"offset\":28,\"size\":13},\012"
             "{\"name\":\"r\\u202etxt.exe\",\"offset\":35,\"size\":16},\012"
             "{\"name\":\"a\\u2028b\\u2029c\\u2066d\\u2069e\\u202a\",\"offset\":42,\"size\":19},"
             "\012"
             "{\"name\":\"near\302\240miss\342\200\260\342\201\245\342\200\257\342\201\260.txt\","
             "\"offset\":49,\"size\":22},\012"
             "{\"name\":\"quote\\\"back\\\\slash/sl.txt\",\"offset\":56,\"size\":25},\012"
             "{\"name\":\"0123456789abcdef0123456789abcdef\\u001f\",\"offset\":70,\"size\":31},\012"
             "{\"name\":\"\\u001b\",\"offset\":77,\"size\":34},\012"
             "{\"name\":\"plain\\\\ok.txt\",\"offset\":84,\"size\":37}\012"
             "]}\012"
             "");
    QTest::newRow("invalid UTF-8, names")
        << IxInvalidUtf8 << QStringList{} << 0
        << B("\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246\357\275"
             "\250\351\202\217\\032.txt\012"
             "bad\357\243\263byte\012"
             "cut\347\270\272\012"
             "over\357\276\200\357\275\257long\012"
             "ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, long")
        << IxInvalidUtf8 << QStringList{QStringLiteral("-l")} << 0
        << B("0\0111\011\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246"
             "\357\275\250\351\202\217\\032.txt\012"
             "7\0114\011bad\357\243\263byte\012"
             "14\0117\011cut\347\270\272\012"
             "21\01110\011over\357\276\200\357\275\257long\012"
             "28\01113\011ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, verbose")
        << IxInvalidUtf8 << QStringList{QStringLiteral("-v")} << 0
        << B("         0          1 "
             "\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246\357\275"
             "\250\351\202\217\\032.txt\012"
             "         7          4 bad\357\243\263byte\012"
             "        14          7 cut\347\270\272\012"
             "        21         10 over\357\276\200\357\275\257long\012"
             "        28         13 ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, null") << IxInvalidUtf8 << QStringList{QStringLiteral("-0")} << 0
                                         << B("\347\271\247\357\275\275\347\271\235\350\274\224\343"
                                              "\203\250\\\351\231\246\357\275\250\351\202\217\032."
                                              "txt\000bad\357\243\263byte\000cut\347\270\272\000ove"
                                              "r\357\276\200\357\275\257long\000ok.txt\000");
    QTest::newRow("invalid UTF-8, json")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":"
             "\"\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\\\351\231\246\357"
             "\275\250\351\202\217\\u001a.txt\",\"offset\":0,\"size\":1},\012"
             "{\"name\":\"bad\357\243\263byte\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"cut\347\270\272\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"over\357\276\200\357\275\257long\",\"offset\":21,\"size\":10},\012"
             "{\"name\":\"ok.txt\",\"offset\":28,\"size\":13}\012"
             "]}\012"
             "");
    // Forced UTF-8 keeps the first name as it is. Each bad byte is replaced by one three-byte
    // sequence: the stray byte gives one, the cut sequence two and the overlong form two. These
    // replacements are not escaped in any format.
    QTest::newRow("invalid UTF-8, --encoding=utf8, names")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=utf8")} << 0
        << B("\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "bad\357\277\275byte\012"
             "cut\357\277\275\357\277\275\012"
             "over\357\277\275\357\277\275long\012"
             "ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=utf8, long")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-l")}
        << 0
        << B("0\0111\011\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "7\0114\011bad\357\277\275byte\012"
             "14\0117\011cut\357\277\275\357\277\275\012"
             "21\01110\011over\357\277\275\357\277\275long\012"
             "28\01113\011ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=utf8, verbose")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-v")}
        << 0
        << B("         0          1 "
             "\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "         7          4 bad\357\277\275byte\012"
             "        14          7 cut\357\277\275\357\277\275\012"
             "        21         10 over\357\277\275\357\277\275long\012"
             "        28         13 ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=utf8, null")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-0")}
        << 0
        << B("\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231."
             "txt\000bad\357\277\275byte\000cut\357\277\275\357\277\275\000over\357\277\275\357\277"
             "\275long\000ok.txt\000");
    QTest::newRow("invalid UTF-8, --encoding=utf8, json")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("--json")}
        << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"\343\202\275\343\203\225\343\203\210\\\\\350\241\250\347\264\231.txt\","
             "\"offset\":0,\"size\":1},\012"
             "{\"name\":\"bad\357\277\275byte\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"cut\357\277\275\357\277\275\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"over\357\277\275\357\277\275long\",\"offset\":21,\"size\":10},\012"
             "{\"name\":\"ok.txt\",\"offset\":28,\"size\":13}\012"
             "]}\012"
             "");
    // Forcing CP932 gives the same rows as leaving the choice to the tool for this index.
    QTest::newRow("invalid UTF-8, --encoding=cp932, names")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=cp932")} << 0
        << B("\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246\357\275"
             "\250\351\202\217\\032.txt\012"
             "bad\357\243\263byte\012"
             "cut\347\270\272\012"
             "over\357\276\200\357\275\257long\012"
             "ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=cp932, long")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=cp932"), QStringLiteral("-l")}
        << 0
        << B("0\0111\011\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246"
             "\357\275\250\351\202\217\\032.txt\012"
             "7\0114\011bad\357\243\263byte\012"
             "14\0117\011cut\347\270\272\012"
             "21\01110\011over\357\276\200\357\275\257long\012"
             "28\01113\011ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=cp932, verbose")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=cp932"), QStringLiteral("-v")}
        << 0
        << B("         0          1 "
             "\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246\357\275"
             "\250\351\202\217\\032.txt\012"
             "         7          4 bad\357\243\263byte\012"
             "        14          7 cut\347\270\272\012"
             "        21         10 over\357\276\200\357\275\257long\012"
             "        28         13 ok.txt\012"
             "");
    QTest::newRow("invalid UTF-8, --encoding=cp932, null")
        << IxInvalidUtf8 << QStringList{QStringLiteral("--encoding=cp932"), QStringLiteral("-0")}
        << 0
        << B("\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\351\231\246\357\275"
             "\250\351\202\217\032."
             "txt\000bad\357\243\263byte\000cut\347\270\272\000over\357\276\200\357\275\257long\000"
             "ok.txt\000");
    QTest::newRow("invalid UTF-8, --encoding=cp932, json")
        << IxInvalidUtf8
        << QStringList{QStringLiteral("--encoding=cp932"), QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":"
             "\"\347\271\247\357\275\275\347\271\235\350\274\224\343\203\250\\\\\351\231\246\357"
             "\275\250\351\202\217\\u001a.txt\",\"offset\":0,\"size\":1},\012"
             "{\"name\":\"bad\357\243\263byte\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"cut\347\270\272\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"over\357\276\200\357\275\257long\",\"offset\":21,\"size\":10},\012"
             "{\"name\":\"ok.txt\",\"offset\":28,\"size\":13}\012"
             "]}\012"
             "");
    QTest::newRow("CP932, CRLF, names")
        << IxCp932 << QStringList{} << 0
        << B("\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "\357\275\266\357\276\205\\hankaku.txt\012"
             "esc\\033name\343\200\200.txt\012"
             "undefined\\302\\200\357\243\260\357\243\261\357\243\262\357\243\263\012"
             "\342\221\240\342\211\222\347\272\212\342\205\260\012"
             "");
    QTest::newRow("CP932, CRLF, long")
        << IxCp932 << QStringList{QStringLiteral("-l")} << 0
        << B("0\0111\011\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "7\0114\011\357\275\266\357\276\205\\hankaku.txt\012"
             "14\0117\011esc\\033name\343\200\200.txt\012"
             "21\01110\011undefined\\302\\200\357\243\260\357\243\261\357\243\262\357\243\263\012"
             "35\01116\011\342\221\240\342\211\222\347\272\212\342\205\260\012"
             "");
    QTest::newRow("CP932, CRLF, verbose")
        << IxCp932 << QStringList{QStringLiteral("-v")} << 0
        << B("         0          1 "
             "\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231.txt\012"
             "         7          4 \357\275\266\357\276\205\\hankaku.txt\012"
             "        14          7 esc\\033name\343\200\200.txt\012"
             "        21         10 "
             "undefined\\302\\200\357\243\260\357\243\261\357\243\262\357\243\263\012"
             "        35         16 \342\221\240\342\211\222\347\272\212\342\205\260\012"
             "");
    QTest::newRow("CP932, CRLF, null")
        << IxCp932 << QStringList{QStringLiteral("-0")} << 0
        << B("\343\202\275\343\203\225\343\203\210\\\350\241\250\347\264\231."
             "txt\000\357\275\266\357\276\205\\hankaku.txt\000esc\033name\343\200\200."
             "txt\000undefined\302\200\357\243\260\357\243\261\357\243\262\357\243\263\000\342\221"
             "\240\342\211\222\347\272\212\342\205\260\000");
    // The one backslash left in the first name is doubled.
    QTest::newRow("CP932, CRLF, json")
        << IxCp932 << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"\343\202\275\343\203\225\343\203\210\\\\\350\241\250\347\264\231.txt\","
             "\"offset\":0,\"size\":1},\012"
             "{\"name\":\"\357\275\266\357\276\205\\\\hankaku.txt\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"esc\\u001bname\343\200\200.txt\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"undefined\\u0080\357\243\260\357\243\261\357\243\262\357\243\263\","
             "\"offset\":21,\"size\":10},\012"
             "{\"name\":\"\342\221\240\342\211\222\347\272\212\342\205\260\",\"offset\":35,"
             "\"size\":16}\012"
             "]}\012"
             "");
    // Under UTF-8 every byte above 0x7F that does not form a valid sequence becomes one
    // replacement sequence. All three 0x5C bytes stay backslashes, and the @ after a lead byte
    // stays @. The entry at offset 28 is now listed, as lead plus one replacement, because no byte
    // takes its closing bracket.
    QTest::newRow("CP932, CRLF, --encoding=utf8, names")
        << IxCp932 << QStringList{QStringLiteral("--encoding=utf8")} << 0
        << B("\357\277\275\\\357\277\275t\357\277\275g\\\357\277\275\\\357\277\275\357\277\275."
             "txt\012"
             "\357\277\275\357\277\275\\hankaku.txt\012"
             "esc\\033name\357\277\275@.txt\012"
             "undefined\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275\012"
             "lead\357\277\275\012"
             "\357\277\275@\357\277\275\357\277\275\357\277\275@\357\277\275@\012"
             "");
    QTest::newRow("CP932, CRLF, --encoding=utf8, long")
        << IxCp932 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-l")} << 0
        << B("0\0111\011\357\277\275\\\357\277\275t\357\277\275g\\\357\277\275\\\357\277\275\357"
             "\277\275.txt\012"
             "7\0114\011\357\277\275\357\277\275\\hankaku.txt\012"
             "14\0117\011esc\\033name\357\277\275@.txt\012"
             "21\01110\011undefined\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275\012"
             "28\01113\011lead\357\277\275\012"
             "35\01116\011\357\277\275@\357\277\275\357\277\275\357\277\275@\357\277\275@\012"
             "");
    QTest::newRow("CP932, CRLF, --encoding=utf8, verbose")
        << IxCp932 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-v")} << 0
        << B("         0          1 "
             "\357\277\275\\\357\277\275t\357\277\275g\\\357\277\275\\\357\277\275\357\277\275."
             "txt\012"
             "         7          4 \357\277\275\357\277\275\\hankaku.txt\012"
             "        14          7 esc\\033name\357\277\275@.txt\012"
             "        21         10 "
             "undefined\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275\012"
             "        28         13 lead\357\277\275\012"
             "        35         16 "
             "\357\277\275@\357\277\275\357\277\275\357\277\275@\357\277\275@\012"
             "");
    QTest::newRow("CP932, CRLF, --encoding=utf8, null")
        << IxCp932 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("-0")} << 0
        << B("\357\277\275\\\357\277\275t\357\277\275g\\\357\277\275\\\357\277\275\357\277\275."
             "txt\000\357\277\275\357\277\275\\hankaku.txt\000esc\033name\357\277\275@."
             "txt\000undefined\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275\000lead"
             "\357\277\275\000\357\277\275@\357\277\275\357\277\275\357\277\275@\357\277\275@\000");
    QTest::newRow("CP932, CRLF, --encoding=utf8, json")
        << IxCp932 << QStringList{QStringLiteral("--encoding=utf8"), QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":"
             "\"\357\277\275\\\\\357\277\275t\357\277\275g\\\\\357\277\275\\\\\357\277\275\357\277"
             "\275.txt\",\"offset\":0,\"size\":1},\012"
             "{\"name\":\"\357\277\275\357\277\275\\\\hankaku.txt\",\"offset\":7,\"size\":4},\012"
             "{\"name\":\"esc\\u001bname\357\277\275@.txt\",\"offset\":14,\"size\":7},\012"
             "{\"name\":\"undefined\357\277\275\357\277\275\357\277\275\357\277\275\357\277\275\","
             "\"offset\":21,\"size\":10},\012"
             "{\"name\":\"lead\357\277\275\",\"offset\":28,\"size\":13},\012"
             "{\"name\":\"\357\277\275@\357\277\275\357\277\275\357\277\275@\357\277\275@\","
             "\"offset\":35,\"size\":16}\012"
             "]}\012"
             "");
    // Names lose the blanks around their brackets but keep the ones inside. The section with a
    // single number is not listed.
    QTest::newRow("line ends and blanks, names") << IxLineEnds << QStringList{} << 0
                                                 << B("crlf\012"
                                                      "lf\012"
                                                      "cr\012"
                                                      "blanks around\012"
                                                      " inner blanks \012"
                                                      "hex and sign\012"
                                                      "+plus\012"
                                                      "");
    // The numbers as written in IxLineEnds: 9 and 10 lose their tabs and spaces, $1F is 31 and
    // 0x10 is 16, X7fffffff is 2147483647 and -5 stays -5, +12 is 12, and 0XFFFFFFFF is -1.
    QTest::newRow("line ends and blanks, long")
        << IxLineEnds << QStringList{QStringLiteral("-l")} << 0
        << B("1\0112\011crlf\012"
             "3\0114\011lf\012"
             "5\0116\011cr\012"
             "9\01110\011blanks around\012"
             "31\01116\011 inner blanks \012"
             "2147483647\011-5\011hex and sign\012"
             "12\011-1\011+plus\012"
             "");
    // 2147483647 has ten digits and fills its column with no padding. -5 is padded to ten columns,
    // sign included.
    QTest::newRow("line ends and blanks, verbose")
        << IxLineEnds << QStringList{QStringLiteral("-v")} << 0
        << B("         1          2 crlf\012"
             "         3          4 lf\012"
             "         5          6 cr\012"
             "         9         10 blanks around\012"
             "        31         16  inner blanks \012"
             "2147483647         -5 hex and sign\012"
             "        12         -1 +plus\012"
             "");
    QTest::newRow("line ends and blanks, null")
        << IxLineEnds << QStringList{QStringLiteral("-0")} << 0
        << B("crlf\000lf\000cr\000blanks around\000 inner blanks \000hex and sign\000+plus\000");
    // Numbers are written in plain decimal, negative ones with a minus sign.
    QTest::newRow("line ends and blanks, json")
        << IxLineEnds << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"crlf\",\"offset\":1,\"size\":2},\012"
             "{\"name\":\"lf\",\"offset\":3,\"size\":4},\012"
             "{\"name\":\"cr\",\"offset\":5,\"size\":6},\012"
             "{\"name\":\"blanks around\",\"offset\":9,\"size\":10},\012"
             "{\"name\":\" inner blanks \",\"offset\":31,\"size\":16},\012"
             "{\"name\":\"hex and sign\",\"offset\":2147483647,\"size\":-5},\012"
             "{\"name\":\"+plus\",\"offset\":12,\"size\":-1}\012"
             "]}\012"
             "");
    // Although the file ends without a break, every format ends with its own terminator.
    QTest::newRow("last entry without line break, names") << IxLastLines << QStringList{} << 0
                                                          << B("a\012"
                                                               "b\012"
                                                               "");
    QTest::newRow("last entry without line break, long")
        << IxLastLines << QStringList{QStringLiteral("-l")} << 0
        << B("1\0112\011a\012"
             "3\0114\011b\012"
             "");
    QTest::newRow("last entry without line break, verbose")
        << IxLastLines << QStringList{QStringLiteral("-v")} << 0
        << B("         1          2 a\012"
             "         3          4 b\012"
             "");
    QTest::newRow("last entry without line break, null")
        << IxLastLines << QStringList{QStringLiteral("-0")} << 0 << B("a\000b\000");
    QTest::newRow("last entry without line break, json")
        << IxLastLines << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"a\",\"offset\":1,\"size\":2},\012"
             "{\"name\":\"b\",\"offset\":3,\"size\":4}\012"
             "]}\012"
             "");
    // The empty name gives an empty line, and the inner brackets of [double] stay.
    QTest::newRow("odd sections, names") << IxOddSections << QStringList{} << 0
                                         << B("a]b\012"
                                              "\012"
                                              "[double]\012"
                                              "after header\012"
                                              "z\012"
                                              "");
    QTest::newRow("odd sections, long") << IxOddSections << QStringList{QStringLiteral("-l")} << 0
                                        << B("1\0112\011a]b\012"
                                             "3\0114\011\012"
                                             "5\0116\011[double]\012"
                                             "7\0118\011after header\012"
                                             "10\01111\011z\012"
                                             "");
    QTest::newRow("odd sections, verbose")
        << IxOddSections << QStringList{QStringLiteral("-v")} << 0
        << B("         1          2 a]b\012"
             "         3          4 \012"
             "         5          6 [double]\012"
             "         7          8 after header\012"
             "        10         11 z\012"
             "");
    QTest::newRow("odd sections, null") << IxOddSections << QStringList{QStringLiteral("-0")} << 0
                                        << B("a]b\000\000[double]\000after header\000z\000");
    // An empty name is written as an empty json string.
    QTest::newRow("odd sections, json")
        << IxOddSections << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"a]b\",\"offset\":1,\"size\":2},\012"
             "{\"name\":\"\",\"offset\":3,\"size\":4},\012"
             "{\"name\":\"[double]\",\"offset\":5,\"size\":6},\012"
             "{\"name\":\"after header\",\"offset\":7,\"size\":8},\012"
             "{\"name\":\"z\",\"offset\":10,\"size\":11}\012"
             "]}\012"
             "");
    // Even the json form writes nothing, not even its opening line, when one number is bad.
    QTest::newRow("a bad number, names") << IxBadNumber << QStringList{} << 2 << B("");
    QTest::newRow("a bad number, json")
        << IxBadNumber << QStringList{QStringLiteral("--json")} << 2 << B("");
    // With an empty line where the offset is, listing fails.
    QTest::newRow("LF then CR is two breaks, names") << IxLfCr << QStringList{} << 2 << B("");
    QTest::newRow("LF then CR is two breaks, json")
        << IxLfCr << QStringList{QStringLiteral("--json")} << 2 << B("");
    // Listing fails rather than treating [y] as the next entry.
    QTest::newRow("a section where a number is, names")
        << IxSectionAsNumber << QStringList{} << 2 << B("");
    QTest::newRow("a section where a number is, json")
        << IxSectionAsNumber << QStringList{QStringLiteral("--json")} << 2 << B("");
    // One past the signed 32-bit range fails in decimal.
    QTest::newRow("a number too large, names") << IxOverflow << QStringList{} << 2 << B("");
    QTest::newRow("a number too large, json")
        << IxOverflow << QStringList{QStringLiteral("--json")} << 2 << B("");
    // An empty file is an error, not an empty listing.
    QTest::newRow("empty file, names") << IxEmpty << QStringList{} << 2 << B("");
    QTest::newRow("empty file, json")
        << IxEmpty << QStringList{QStringLiteral("--json")} << 2 << B("");
    // Without a header there is nothing to list, and the tool fails.
    QTest::newRow("no section, names") << IxNoSection << QStringList{} << 2 << B("");
    QTest::newRow("no section, json")
        << IxNoSection << QStringList{QStringLiteral("--json")} << 2 << B("");
    // Code 0 and no bytes at all for the line formats.
    QTest::newRow("header only, names") << IxHeaderOnly << QStringList{} << 0 << B("");
    QTest::newRow("header only, long")
        << IxHeaderOnly << QStringList{QStringLiteral("-l")} << 0 << B("");
    QTest::newRow("header only, verbose")
        << IxHeaderOnly << QStringList{QStringLiteral("-v")} << 0 << B("");
    QTest::newRow("header only, null")
        << IxHeaderOnly << QStringList{QStringLiteral("-0")} << 0 << B("");
    // The json document still opens and closes, with an empty array on one line.
    QTest::newRow("header only, json") << IxHeaderOnly << QStringList{QStringLiteral("--json")} << 0
                                       << B("{\"version\":1,\"entries\":[]}\012"
                                            "");
    // The text is read only up to the NUL, so only the first entry exists in every format.
    QTest::newRow("a NUL ends the text, names") << IxNul << QStringList{} << 0
                                                << B("before\012"
                                                     "");
    QTest::newRow("a NUL ends the text, long") << IxNul << QStringList{QStringLiteral("-l")} << 0
                                               << B("0\0111\011before\012"
                                                    "");
    QTest::newRow("a NUL ends the text, verbose") << IxNul << QStringList{QStringLiteral("-v")} << 0
                                                  << B("         0          1 before\012"
                                                       "");
    QTest::newRow("a NUL ends the text, null")
        << IxNul << QStringList{QStringLiteral("-0")} << 0 << B("before\000");
    QTest::newRow("a NUL ends the text, json")
        << IxNul << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"before\",\"offset\":0,\"size\":1}\012"
             "]}\012"
             "");
    // The mark inside the name is kept. The mark before the header does not appear in the output.
    QTest::newRow("byte-order mark, names") << IxBom << QStringList{} << 0
                                            << B("\357\273\277bom name\012"
                                                 "x\012"
                                                 "");
    QTest::newRow("byte-order mark, long") << IxBom << QStringList{QStringLiteral("-l")} << 0
                                           << B("0\0111\011\357\273\277bom name\012"
                                                "7\0114\011x\012"
                                                "");
    QTest::newRow("byte-order mark, verbose") << IxBom << QStringList{QStringLiteral("-v")} << 0
                                              << B("         0          1 \357\273\277bom name\012"
                                                   "         7          4 x\012"
                                                   "");
    QTest::newRow("byte-order mark, null")
        << IxBom << QStringList{QStringLiteral("-0")} << 0 << B("\357\273\277bom name\000x\000");
    QTest::newRow("byte-order mark, json")
        << IxBom << QStringList{QStringLiteral("--json")} << 0
        << B("{\"version\":1,\"entries\":[\012"
             "{\"name\":\"\357\273\277bom name\",\"offset\":0,\"size\":1},\012"
             "{\"name\":\"x\",\"offset\":7,\"size\":4}\012"
             "]}\012"
             "");
    // The lone 0x80 becomes the only escape, \302\200. The other pairs, including an ideographic
    // space, pass through decoded, and in the last name only the standalone 0x5C stays a
    // backslash.
    QTest::newRow("CP932, a C1 control alone, names")
        << IxCp932NoAsciiControl << QStringList{} << 0
        << B("a\\302\\200b.txt\012\342\200\273note\343\200\200."
             "txt\012\343\203\240\343\202\275\\\350\241\250.txt\012");
    QTest::newRow("CP932, a C1 control alone, long")
        << IxCp932NoAsciiControl << QStringList{QStringLiteral("-l")} << 0
        << B("1\0112\011a\\302\\200b.txt\0123\0114\011\342\200\273note\343\200\200."
             "txt\0125\0116\011\343\203\240\343\202\275\\\350\241\250.txt\012");
}

// Runs list once for each row on a fresh copy of the fixture, then compares the exit code and the
// standard output byte for byte, and checks that standard error is filled exactly when the code is
// not 0.
void TstCmbToolListOutput::Output()
{
    QFETCH(QByteArray, index);
    QFETCH(QStringList, options);
    QFETCH(int, code);
    QFETCH(QByteArray, out);
    // The directory and t.cmb are removed when dir goes out of scope, so no row sees another row's
    // file.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(CmbTestFiles::WriteFile(dir.filePath(QStringLiteral("t.cmb")), index));
    // The index is named only as t.cmb, with the directory passed alongside it.
    const TCmbToolRun run = RunCmbTool(
        QStringList{QStringLiteral("list")} << options << QStringLiteral("t.cmb"), dir.path());
    QCOMPARE(run.Code, code);
    QCOMPARE(run.Out, out);
    // An error is said, and only an error.
    QCOMPARE(run.Err.isEmpty(), code == 0);
}

// A name longer than a read window, a control character at its end.
void TstCmbToolListOutput::LongName()
{
    // The name is 600000 n bytes and one ESC. In the file it sits between two short entries, with
    // no blank lines and no blank line after the header.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray name = QByteArray(600000, 'n') + "\x1b";
    QVERIFY(CmbTestFiles::WriteFile(dir.filePath(QStringLiteral("t.cmb")),
                                    "[BinaryCombineData]\r\nd.bin\r\n[a]\r\n1\r\n2\r\n[" + name +
                                        "]\r\n3\r\n4\r\n[b]\r\n5\r\n6\r\n"));
    const TCmbToolRun run = RunCmbTool(
        {QStringLiteral("list"), QStringLiteral("-l"), QStringLiteral("t.cmb")}, dir.path());
    QCOMPARE(run.Code, 0);
    // chopped(1) drops the ESC, which the expected line replaces with its escape \033. Entries a
    // and b around it must stay intact.
    QCOMPARE(run.Out, "1\t2\ta\n3\t4\t" + name.chopped(1) + "\\033\n5\t6\tb\n");
}

// Only hashes are kept for these rows. Any change to LargeIndex, to its call order or its
// constants, changes all ten values.
void TstCmbToolListOutput::LargeIndex_data()
{
    QTest::addColumn<bool>("cp932");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QByteArray>("sha256"); // of standard output, hex
    QTest::newRow("UTF-8, names")
        << false << QString()
        << QByteArray("afe26995dfc09bfaad28be2c767be14099b93d577852997161e5b8eca80f8c90");
    QTest::newRow("UTF-8, long")
        << false << QStringLiteral("-l")
        << QByteArray("d2bdaca5aea652fd01064c992e9c9d366959a0046ff6ce4c8b9be887d44130ea");
    QTest::newRow("UTF-8, verbose")
        << false << QStringLiteral("-v")
        << QByteArray("1ddbb921ec21aa9b630d5598dd414590b7ae5ed1f7046c66ae2c33606a090aed");
    QTest::newRow("UTF-8, null")
        << false << QStringLiteral("-0")
        << QByteArray("3a974f9c7c52f9175950e56a568a8495897ae4da3635d89ba9920efca795a81f");
    QTest::newRow("UTF-8, json")
        << false << QStringLiteral("--json")
        << QByteArray("5e82a120c81c618a92dd8706c5102bc34293f8812d141ed1a8ced97c62e1e18f");
    QTest::newRow("CP932, names")
        << true << QString()
        << QByteArray("d1d8a9c39a0aa581ff98b0b89579c51cc367ae6bd1ed514c9c0b322cb7f0438b");
    QTest::newRow("CP932, long")
        << true << QStringLiteral("-l")
        << QByteArray("307fe1c5dfa723aee4ed90ed9a4dfa95b7448514cb2f1b765e1a5429b4b0dee8");
    QTest::newRow("CP932, verbose")
        << true << QStringLiteral("-v")
        << QByteArray("425f6f2be631dc916ce4b363421b63ec218d2b7cbfc610b0e949a65307dd4783");
    QTest::newRow("CP932, null")
        << true << QStringLiteral("-0")
        << QByteArray("96a668d7cbd9a975358087f25977e69b20901f9c5ddbe7ae7ea2a04ea121fecb");
    QTest::newRow("CP932, json")
        << true << QStringLiteral("--json")
        << QByteArray("f6b562c0fa55228ecc614b167ceff9d8d09ae9c515cc4b2625e5e3713a4e62d3");
}

// A large index, listed in each format: a text long enough to be read in
// many windows, and in parts.
void TstCmbToolListOutput::LargeIndex()
{
    QFETCH(bool, cp932);
    QFETCH(QString, option);
    QFETCH(QByteArray, sha256);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The leading :: is needed because inside this member the bare name would find the slot
    // LargeIndex, not the generator in the anonymous namespace.
    const QByteArray index = ::LargeIndex(cp932);
    // Larger than what is read in one go, and than what is split in two.
    QVERIFY(index.size() > 8 << 20);
    QVERIFY(CmbTestFiles::WriteFile(dir.filePath(QStringLiteral("t.cmb")), index));
    QStringList arguments{QStringLiteral("list")};
    // The names row has an empty option. It is left out rather than passed as an empty argument.
    if (!option.isEmpty())
        arguments << option;
    const TCmbToolRun run = RunCmbTool(arguments << QStringLiteral("t.cmb"), dir.path());
    QCOMPARE(run.Code, 0);
    QVERIFY(run.Err.isEmpty());
    // toHex gives lowercase hex, matching how the expected strings are written.
    QCOMPARE(QCryptographicHash::hash(run.Out, QCryptographicHash::Sha256).toHex(), sha256);
}

// The test needs no GUI, so this main creates a core application and runs every slot.
QTEST_GUILESS_MAIN(TstCmbToolListOutput)
#include "tst_cmbtoollistoutput.moc"
