#include "window/TFTP_Wnd_Layout.h"

#include "platform/gui/WindowBase.h"
#include "window/WindowFonts.h"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QMargins>

#include <algorithm>

namespace ostrel {

namespace {

// A control by the name it is registered under, and its index in a set.
struct Name {
    const char* name;
    int index = -1;
};

// One control in a row of controls, and its share of the row's room.
struct InRow {
    Name control;
    int stretch = 0;
};

// One control in a grid; controls sharing a cell never show together.
struct InGrid {
    Name control;
    int row;
    int column;
    int rowSpan = 1;
    int columnSpan = 1;
};

enum class Font { Own, System, Small };

struct Look {
    Name control;
    Font font;
};

// Room around the window's content, inside the placard and the drop area.
constexpr QMargins WindowMargins{10, 4, 10, 7};
constexpr QMargins PlacardMargins{15, 7, 15, 7};
constexpr QMargins DropperMargins{8, 7, 10, 8};

constexpr Name Placard{"Placard1"};
constexpr Name Dropper{"FileDropper"};
constexpr Name Separator{"Separator1"};
constexpr Name RemoteReset{"RemoteResetBtn"};

constexpr InRow DirectionRow[] = {{{"TypeBBtn", 0}, 1}, {{"TypeBBtn", 1}, 1}};
constexpr InRow FileRow[] = {{{"FileBtn"}, 0}, {{"FileFld"}, 1}};
// Where the bar is while a transfer runs; the rest of the row stays empty.
constexpr InRow EndedRow[] = {{{"DetailsBtn"}, 0}, {{"RunAgainBtn"}, 0}};

constexpr InGrid FormCells[] = {
    {{"StaticText1"}, 0, 0},       {{"AddressFld"}, 0, 1, 1, 2}, {{"StaticText2"}, 1, 0}, {{"PasswordFld"}, 1, 1, 1, 2},
    {{"FileDropper"}, 2, 0, 1, 3}, {{"StaticText3"}, 3, 0},      {{"RemoteFld"}, 3, 1},   {{"RemoteResetBtn"}, 3, 2},
};
constexpr int FormWideColumn = 1;

// The bar and the ended transfer's buttons share the first row; the
// progress, the outcome and the hint the text lines.
constexpr InGrid StripCells[] = {
    {{"TransferPBar"}, 0, 0},   {{"ModeFld"}, 0, 1},       {{"StartBtn"}, 0, 2},       {{"OutputFld"}, 1, 0, 1, 3},
    {{"ErrorFld"}, 1, 0, 1, 3}, {{"HintFld"}, 1, 0, 2, 3}, {{"MeterFld"}, 2, 0, 1, 3},
};
constexpr int StripWideColumn = 0;
constexpr int EndedRowCell[] = {0, 0};  // row, column in the strip

// Wrapped to the strip's width, as many lines as their text needs.
constexpr Name Wrapped[] = {{"ErrorFld"}, {"HintFld"}};

// One family, the desktop's, in two sizes; the rest keep the style's own.
constexpr Look Fonts[] = {
    {{"TypeBBtn", 0}, Font::System}, {{"TypeBBtn", 1}, Font::System}, {{"StartBtn"}, Font::System},
    {{"FileBtn"}, Font::Small},      {{"FileFld"}, Font::Small},      {{"StaticText1"}, Font::Small},
    {{"StaticText2"}, Font::Small},  {{"StaticText3"}, Font::Small},  {{"AddressFld"}, Font::Small},
    {{"PasswordFld"}, Font::Small},  {{"RemoteFld"}, Font::Small},    {{"OutputFld"}, Font::Small},
    {{"ErrorFld"}, Font::Small},     {{"ModeFld"}, Font::Small},      {{"HintFld"}, Font::Small},
    {{"MeterFld"}, Font::Small},
};

// As the window reads; the Send/Receive pair is one stop at its pressed
// button, and what is hidden or dimmed is passed over.
constexpr Name ReadingOrder[] = {
    {"TypeBBtn", 0}, {"TypeBBtn", 1},    {"AddressFld"}, {"PasswordFld"}, {"FileBtn"},
    {"RemoteFld"},   {"RemoteResetBtn"}, {"DetailsBtn"}, {"RunAgainBtn"}, {"StartBtn"},
};

}  // namespace

QWidget* TFTP_Wnd_Layout::Named(const WindowBase& window, const char* name, int index)
{
    return window.Control(QString::fromLatin1(name), index);
}

void TFTP_Wnd_Layout::Arrange(const WindowBase& window)
{
    auto named = [&window](const Name& control) { return Named(window, control.name, control.index); };
    for (const Look& look : Fonts) {
        if (look.font != Font::Own)
            named(look.control)
                ->setFont(look.font == Font::System ? WindowFonts::System() : WindowFonts::SmallSystem());
    }
    auto row = [&named](QBoxLayout* layout, const auto& items) {
        for (const InRow& item : items)
            layout->addWidget(named(item.control), item.stretch);
        return layout;
    };
    auto grid = [&named](const auto& cells, int wideColumn) {
        auto* layout = new QGridLayout;
        layout->setColumnStretch(wideColumn, 1);
        for (const InGrid& cell : cells)
            layout->addWidget(named(cell.control), cell.row, cell.column, cell.rowSpan, cell.columnSpan);
        return layout;
    };
    row(new QHBoxLayout(named(Placard)), DirectionRow)->setContentsMargins(PlacardMargins);
    row(new QHBoxLayout(named(Dropper)), FileRow)->setContentsMargins(DropperMargins);
    QGridLayout* form = grid(FormCells, FormWideColumn);
    QGridLayout* strip = grid(StripCells, StripWideColumn);
    QBoxLayout* ended = row(new QHBoxLayout, EndedRow);
    ended->addStretch(1);
    strip->addLayout(ended, EndedRowCell[0], EndedRowCell[1]);
    // The arrow is a square beside the field, not a button of text's width.
    QWidget* reset = named(RemoteReset);
    reset->setFixedWidth(reset->sizeHint().height());

    QWidget* area = window.centralWidget();
    auto* column = new QVBoxLayout(area);
    column->setContentsMargins(WindowMargins);
    column->addWidget(named(Placard));
    column->addLayout(form);
    column->addWidget(named(Separator));
    column->addLayout(strip);
    column->addStretch(1);
    // The designed size at the desktop's usual font; more where the font or
    // a translation needs it.
    area->setMinimumSize(ContentWidth, ContentHeight);
    for (const Name& label : Wrapped)
        named(label)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
}

void TFTP_Wnd_Layout::OrderTabStops(const WindowBase& window)
{
    for (std::size_t i = 1; i < std::size(ReadingOrder); ++i) {
        QWidget::setTabOrder(Named(window, ReadingOrder[i - 1].name, ReadingOrder[i - 1].index),
                             Named(window, ReadingOrder[i].name, ReadingOrder[i].index));
    }
}

void TFTP_Wnd_Layout::FitWrappedTexts(WindowBase& window)
{
    // The wrapped texts take the strip's width, whatever their length, and
    // as many lines as they need at it: the window grows downwards. Their
    // width is known once the layout has placed them; it does not depend
    // on their height, so a second pass settles.
    QLayout* arrangement = window.centralWidget()->layout();
    for (int pass = 0; pass < 2; ++pass) {
        arrangement->activate();
        for (const Name& name : Wrapped) {
            auto* wrapped = static_cast<QLabel*>(Named(window, name.name, name.index));
            // A label's height for a width is at least its minimum, which
            // the earlier text set: freed first.
            wrapped->setMinimumHeight(0);
            const int lines = wrapped->heightForWidth(std::max(wrapped->width(), 1));
            wrapped->setFixedHeight(std::max(lines, wrapped->fontMetrics().height()));
        }
    }
    if (QLayout* frame = window.layout())
        frame->activate();
}

}  // namespace ostrel
