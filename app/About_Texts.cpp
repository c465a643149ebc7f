/*
 * Builds the translatable texts of the About window. Each public function gathers its paragraphs
 * as separately translated messages under the one "About_Texts" context, then joins them with an
 * empty line between. A translator therefore sees every paragraph as its own message.
 * Instructions, About, Acknowledgements, Contact and Legal are several paragraphs each; Credit is
 * a single two-line string. Nothing is cached: every call translates afresh, so it uses whatever
 * translators are installed at that moment.
 */
#include "app/About_Texts.h"

#include <QCoreApplication>
#include <QStringList>

namespace ostrel::About_Texts {

namespace {

// Joins the paragraphs in the order given, with ParagraphBreak between neighbours and none before
// the first or after the last. For paragraphs A, B and C the result is A, two newlines, B, two
// newlines, C. A list of one gives that paragraph alone, and an empty list gives an empty string.
QString Paragraphs(const QStringList& paragraphs)
{
    return paragraphs.join(ParagraphBreak());
}

}  // namespace

// Two newlines, which leaves one empty line between paragraphs in a plain-text view. It sits
// outside the anonymous namespace, so code beyond this file can split or compose the texts with
// the same separator.
QString ParagraphBreak()
{
    return QStringLiteral("\n\n");
}

// The how-to text for the Instructions tab, in nine paragraphs. Translations are found by context
// and source text together, so changing either the "About_Texts" context or a paragraph's wording
// leaves that paragraph untranslated until it is translated again. The control and menu names in
// bold must match the labels the transfer window really shows.
QString Instructions()
{
    // Control and menu names in bold: underlined text would look like a link.
    return Paragraphs({
        QCoreApplication::translate(
            "About_Texts",
            "Each transfer has a window of its own. <B>File > New</B> (Ctrl+N) opens another; it takes the server "
            "address of the window in front, never its password. Any number of windows can transfer at the same "
            "time, to one server or to several."),
        QCoreApplication::translate("About_Texts",
                                    "Choose <B>Send</B> to send a file to the TFTP server, or <B>Receive</B> to get "
                                    "one from it."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>Address</B> is the server's name or address, with its port after a colon when it is not 69: "
            "router.lan, 192.0.2.7, 192.0.2.7:6969, 2001:db8::7, or with a port [2001:db8::7]:6969."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>Password</B> is optional. It is not part of the TFTP standard, and most servers ignore it."),
        QCoreApplication::translate(
            "About_Texts",
            "When sending, <B>File...</B> chooses the file to send; you can also drop it on the window, or open it "
            "with Ostrel from the file manager. When receiving, <B>File...</B> names the file to save: the "
            "transfer writes beside it and replaces it only when it succeeds."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>On server</B> is the file's name on the server, with the server's folders if it has any "
            "(configs/r1.cfg). It follows the local file's name until you type in it; the arrow beside it links "
            "it back."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>Options > Transfer as Text</B> marks the request as text (netascii) for servers that ask for it; "
            "Ostrel never changes the bytes. <B>Options > Negotiate Faster Transfer</B> (Ctrl+F) asks the server "
            "for larger blocks and several blocks at a time; a server that does not agree gets the plain "
            "protocol. A request with a password carries no such options."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>Start</B> begins the transfer, and <B>Stop...</B> stops it after asking. The window's title and the "
            "<B>Window</B> menu show how far each transfer is, and how it ended."),
        QCoreApplication::translate(
            "About_Texts",
            "When a transfer has ended, <B>Details...</B> (Ctrl+I) shows its record (the server's answers, every "
            "repeat and error, and the file's digests after a success) to read or copy, and <B>Run Again</B> "
            "(Ctrl+R) repeats it as it was set up."),
    });
}

// Two paragraphs: what the protocol is and what it is used for, then what this client does.
QString About()
{
    // Each paragraph is a separate message, so rewording one keeps the other's translation.
    return Paragraphs({
        QCoreApplication::translate(
            "About_Texts",
            "TFTP, or Trivial File Transfer Protocol, is a simple method used to transfer files "
            "from point A to point B. Unlike FTP, it does not include facilities for browsing "
            "directories, creating folders, authenticating users, etc. These days, its primary "
            "use is to transfer files to devices, such as routers, as a means of updating those "
            "devices."),
        QCoreApplication::translate("About_Texts",
                                    "<B>Ostrel</B> is a TFTP client for your desktop. It allows you to send or receive "
                                    "files from a TFTP server, perform multiple simultaneous transfers, etc."),
    });
}

// An opening line, then one paragraph per acknowledged project, each ending in an anchor element.
// The anchors are part of the translated source text, so a translation has to carry them over
// unchanged for the links to survive.
QString Acknowledgements()
{
    // The first paragraph ends with a colon and introduces the list that follows, so it has to
    // stay first.
    return Paragraphs({
        QCoreApplication::translate("About_Texts",
                                    "Ostrel is built on the work of open-source projects. Our thanks go to:"),
        QCoreApplication::translate("About_Texts",
                                    "<B>Qt</B>, the framework under Ostrel's windows, menus, sockets and timers: "
                                    "<A HREF=\"https://www.qt.io/\">www.qt.io</A>"),
        QCoreApplication::translate(
            "About_Texts",
            "<B>GoogleTest</B>, which runs Ostrel's tests: "
            "<A HREF=\"https://github.com/google/googletest\">github.com/google/googletest</A>"),
        QCoreApplication::translate("About_Texts",
                                    "<B>CMake</B> and <B>Ninja</B>, which build it: "
                                    "<A HREF=\"https://cmake.org/\">cmake.org</A> and "
                                    "<A HREF=\"https://ninja-build.org/\">ninja-build.org</A>"),
        QCoreApplication::translate("About_Texts",
                                    "<B>tftp-hpa</B> and <B>tftpd-hpa</B>, the TFTP client and server that Ostrel is "
                                    "tested and measured against: "
                                    "<A HREF=\"https://www.kernel.org/pub/software/network/tftp/\">kernel.org</A>"),
    });
}

// Two paragraphs: where to turn, then what a problem report should hold. The apostrophe is written
// as a Unicode escape for a typographic right quote, which keeps the source ASCII. The second
// paragraph names the About tab and the Copy To Clipboard button. Renaming either the tab caption
// in About_Wnd or that button leaves this text naming something that no longer exists.
QString Contact()
{
    return Paragraphs({
        QCoreApplication::translate(
            "About_Texts",
            "Ostrel has no public web site or issue tracker yet. To report a problem, suggest an "
            "idea or ask for the source code, please turn to whoever gave you your copy of "
            "Ostrel: your distribution, your organisation\u2019s support, or the colleague who "
            "built it for you."),
        QCoreApplication::translate("About_Texts",
                                    "When you report a problem, please say what you did, what you expected and what "
                                    "happened instead, and give the version shown on the <B>About</B> tab. If Ostrel "
                                    "showed an error report, press <B>Copy To Clipboard</B> and paste the report into "
                                    "your message."),
    });
}

QString Legal()
{
    return Paragraphs({
        QCoreApplication::translate("About_Texts", "<B>Ostrel</B> is released under the MIT License."),
        QCoreApplication::translate("About_Texts", "Copyright (c) 2026 The Ostrel developers"),
        QCoreApplication::translate(
            "About_Texts",
            "Permission is hereby granted, free of charge, to any person obtaining a copy of this "
            "software and associated documentation files (the \"Software\"), to deal in the "
            "Software without restriction, including without limitation the rights to use, copy, "
            "modify, merge, publish, distribute, sublicense, and/or sell copies of the Software, "
            "and to permit persons to whom the Software is furnished to do so, subject to the "
            "following conditions:"),
        QCoreApplication::translate("About_Texts",
                                    "The above copyright notice and this permission notice shall be included in all "
                                    "copies or substantial portions of the Software."),
        QCoreApplication::translate(
            "About_Texts",
            "<B>THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY OF ANY KIND</B>, "
            "EXPRESS OR IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY, "
            "FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE AUTHORS "
            "OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER LIABILITY, WHETHER IN "
            "AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM, OUT OF OR IN CONNECTION WITH "
            "THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE SOFTWARE."),
    });
}

QString Credit()
{
    return QCoreApplication::translate("About_Texts",
                                       "A desktop TFTP client\n"
                                       "\u00A9 2026 The Ostrel developers. Released under the MIT License.");
}

}  // namespace ostrel::About_Texts
