// Untrusted text made safe for one line on screen, judged by code point.

#include "platform/gui/ScreenText.h"

#include <QtTest>

using namespace ostrel;

class ScreenTextTest : public QObject {
    Q_OBJECT
private slots:
    void oneLine_data();
    void oneLine();
};

void ScreenTextTest::oneLine_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    // The replacement character that each rejected code point becomes.
    const QString bad(QChar::ReplacementCharacter);
    // Not QString::fromUcs4, which drops a byte order mark (U+FEFF).
    const auto u = [](char32_t c) {
        if (!QChar::requiresSurrogates(c))
            return QString(QChar(c));
        return QString(QChar(QChar::highSurrogate(c))) + QChar(QChar::lowSurrogate(c));
    };
    QTest::newRow("plain") << QString::fromUtf8("r\u00E9seau \u65E5\u672C.bin")
                           << QString::fromUtf8("r\u00E9seau \u65E5\u672C.bin");
    QTest::newRow("outside the BMP kept") << "a" + u(0x1F600) + "b"
                                          << "a" + u(0x1F600) + "b";
    // Each line break character becomes one space, so "\r\n" gives two spaces, and a tab gives
    // one.
    QTest::newRow("line breaks and tabs") << "one\r\ntwo\tthree"
                                          << "one  two three";
    QTest::newRow("line and paragraph separators") << "one" + u(0x2028) + "two" + u(0x2029) << "one two ";
    // The escape and the C1 control are each replaced, while the printable "[2J" after the escape
    // is kept.
    QTest::newRow("control characters") << "bell\x07\x1B[2J" + u(0x9B) << "bell" + bad + bad + "[2J" + bad;
    QTest::newRow("right-to-left override") << "invoice" + u(0x202E) + "gpj.exe"
                                            << "invoice" + bad + "gpj.exe";
    QTest::newRow("embeddings and isolates") << u(0x202A) + u(0x202C) + u(0x2066) + u(0x2069) << bad + bad + bad + bad;
    QTest::newRow("zero width") << "a" + u(0x200B) + u(0x200D) + u(0xFEFF) + "b"
                                << "a" + bad + bad + bad + "b";
    QTest::newRow("tag characters") << "x" + u(0xE0001) + u(0xE0041) + u(0xE007F) << "x" + bad + bad + bad;
    // Each unpaired surrogate is replaced on its own, and the "a" between them survives.
    QTest::newRow("lone surrogates") << QString(QChar(0xD800)) + "a" + QChar(0xDC00) << bad + "a" + bad;
}

void ScreenTextTest::oneLine()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QCOMPARE(ScreenText::OneLine(text), shown);
}

QTEST_GUILESS_MAIN(ScreenTextTest)
#include "ScreenTextTest.moc"
