#pragma once
// The transfer window's widgets, as a form: made with their fixed captions
// and settings, registered in the window under their names, described for
// screen readers and arranged (TFTP_Wnd_Layout); then brought in line with
// a TransferView, which decides everything they show. The window connects
// them to its handlers. Each widget is owned by its Qt parent.

#include "window/TransferView.h"

#include <array>
#include <optional>

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QString;

namespace ostrel {

class FilenameField;
class IP_Field;
class PushButton_Glue;
class TFTP_BBtn;
class TFTP_Button;
class TFTP_Dropper;
class TextFieldTFTP;
class WindowBase;

class TFTP_Wnd_View {
public:
    // Makes the widgets in `window`'s content area.
    explicit TFTP_Wnd_View(WindowBase& window);

    // Shows `view`; the wrapped texts are fitted when `refit`, or when
    // theirs changed.
    void Apply(const TransferView& view, bool refit);
    // What the widgets show now; none before the first Apply.
    const std::optional<TransferView>& Shown() const { return shown_; }
    QPushButton* DefaultButton(TransferView::Default which) const;

    TFTP_Dropper* fileDropper = nullptr;
    TFTP_Button* fileBtn = nullptr;
    FilenameField* fileFld = nullptr;
    QFrame* placard1 = nullptr;
    std::array<TFTP_BBtn*, 2> typeBBtns{};  // by direction
    QLabel* staticText1 = nullptr;
    IP_Field* addressFld = nullptr;
    QLabel* staticText2 = nullptr;
    TextFieldTFTP* passwordFld = nullptr;
    QLabel* staticText3 = nullptr;
    TextFieldTFTP* remoteFld = nullptr;
    TFTP_Button* remoteResetBtn = nullptr;
    QFrame* separator1 = nullptr;
    PushButton_Glue* startBtn = nullptr;
    QProgressBar* transferPBar = nullptr;
    QLabel* modeFld = nullptr;
    TFTP_Button* detailsBtn = nullptr;
    TFTP_Button* runAgainBtn = nullptr;
    QLabel* outputFld = nullptr;
    QLabel* meterFld = nullptr;
    QLabel* errorFld = nullptr;
    QLabel* hintFld = nullptr;

private:
    // Registers a control under its name (kept as its objectName).
    template <typename ControlType> ControlType* Place(const char* name, ControlType* control, int index = -1);
    void CreateSetUpControls();
    void CreateStripControls();
    void DescribeControls();
    void ApplyStrip(const TransferView& view);
    void DimControls(bool dim);
    // Shows `text` in a status line and gives it to screen readers, which
    // are told of the change.
    static void SetStatusText(QLabel* label, const QString& text, const QString& emptyName);

    WindowBase& window_;
    std::optional<TransferView> shown_;
};

}  // namespace ostrel
