#pragma once

#include <QFont>

// The language of the window: the desktop's (Japanese for a Japanese
// desktop, English for any other), or the one chosen in 表示 → 言語.
// Switching sends every widget a language change, so that open windows
// speak the new language at once.
class TLanguage
{
public:
    enum class TChoice { Automatic, English, Japanese };

    // Installs the texts of Choice (the window's, the core's and Qt's) and
    // the font that goes with them: the Japanese UI font for Japanese, the
    // desktop's own for English, in which a backslash is a backslash.
    static void Apply(TChoice Choice);
    // The choice of the last Apply(); Automatic before the first.
    static TChoice Choice();
    // Whether the window speaks Japanese now.
    static bool Japanese();

    // A stored choice ("auto", "en", "ja"); Automatic for anything else.
    static TChoice FromKey(const QString &Key);
    static QString Key(TChoice Choice);
};
