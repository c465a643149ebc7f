#pragma once
// The transfer window's texts: captions, help tags, the names screen
// readers read, the hints, the outcome's words and the title's parts.
// Translated in the window's context (tr()); where a text depends on the
// direction or the outcome, the function takes it.

#include <QCoreApplication>
#include <QString>

#include <vector>

namespace ostrel {

class TFTP_Wnd_Texts {
    Q_DECLARE_TR_FUNCTIONS(ostrel::TFTP_Wnd)

public:
    static QString CreationTitle();
    // The title leads with the state, so that a crowded task bar or Window menu
    // tells transfers apart: a running one with how far it is when that is known.
    static QString RunningTitle();
    static QString RunningPercentTitle();
    static QString SucceededTitle();
    static QString FailedTitle();
    // After the name, for the second and later windows of one name.
    static QString NumberedTitle();
    static QString NoFile();
    static QString AddressPlaceholder();
    static QString FileCaption();
    static QString AddressLabel();
    static QString PasswordLabel();
    static QString RemoteLabel();
    // An anticlockwise arrow: back to the local name.
    static QString RemoteResetCaption();
    static QString StartCaption();
    static QString StopCaption();
    static QString CloseCaption();
    static QString StartHelp();
    static QString StartDisabledReason();
    static QString StopHelp();
    static QString CloseHelp();
    // Between the paragraphs of a help tag: a blank line.
    static QString ParagraphBreak();
    static QString Of();
    static QString Succeeded();
    static QString ErrorPrefix();
    // Between the outcome and its figures, where they share a line.
    static QString OutcomeAndFigures();
    static QString ReceiveNamePrompt();
    static QString DropInReceiveMode();
    static QString DropFolder();
    static QString Negotiated();
    static QString Plain();
    static QString PlainWithPassword();
    static QString Digests();
    static QString AddressMissing();
    static QString AddressHost();
    static QString AddressBracket();
    static QString PortMissing();
    static QString BadPort();
    static QString ThenStart();
    static QString FasterHint();
    static QString TextModeCaption();
    static QString TextModeHelp();
    static QString DetailsCaption();
    static QString DetailsHelp();
    static QString RunAgainCaption();
    static QString RunAgainHelp();
    static QString DetailsTitle();
    static QString FileBtnHelp();
    static QString TypeHelp();
    static QString AddressHelp();
    static QString PasswordHelp();
    static QString RemoteHelp();
    static QString RemoteResetHelp();
    static QString FileFldHelp();
    static QString HintHelp();
    static QString MeterHelp();
    static QString BarHelp();
    static QString ProgressHelp();
    static QString OutcomeHelp();
    static QString DropperName();
    static QString DirectionName();
    static QString AddressName();
    static QString PasswordName();
    static QString RemoteName();
    static QString RemoteResetName();
    static QString BarName();
    static QString ProgressName();
    static QString OutcomeName();
    static QString HintName();
    static QString MeterName();
    // The title's name before the local file's.
    static QString TitlePrefix(int direction);
    static QString DirectionCaption(int direction);
    static QString BlockCounter(int direction);
    static QString DropperHelp(int direction);
    // The idle strip's steps still missing before Start.
    static QString FileMissing(int direction);
    static QString RemoteMissing(int direction);
    static QString StartHint(int direction);
    // As the record names the mode.
    static QString ModeName(int mode);
    // The desktop notice's summary.
    static QString NoticeSummary(bool succeeded);
    // The outcome's help tag names the file on the server where its name
    // differs from the local file's.
    static QString RenamedOutcome(int direction, bool succeeded);

    // What a screen reader reads of a control that its caption or text does
    // not say, by the name the control is registered under; the
    // description is also its help tag where `tip` is set. (The help tags
    // that change with the state come with what the window shows.)
    struct Described {
        const char* control;
        int index;
        QString name;
        QString description;
        bool tip;
    };
    static std::vector<Described> Descriptions();
};

}  // namespace ostrel
