#pragma once
// Computes what a Serve window shows from the window's state and the
// server's snapshots, as one ServeView; the window applies it and decides
// nothing of its own. Also the texts that leave the window: a row's record
// (Details) and the log (File > Save Log...). Holds nothing; no widgets.

#include "server/ClientRules.h"
#include "server/TFTPServer.h"
#include "window/ServeChoices.h"
#include "window/ServeInterfaces.h"
#include "window/ServeJournal.h"
#include "window/ServeView.h"

#include <QDate>
#include <QLocale>
#include <QString>

#include <optional>
#include <vector>

namespace ostrel {

class ServePresenter {
public:
    struct State {
        ServeChoices choices;
        bool serving = false;
        QString listeningAddress;  // as the server listens
        int listeningPort = 0;
        int running = 0;
        // Why the last Start failed, with the choices it was tried with.
        std::optional<TFTPServer::StartProblem> problem;
        ServeChoices attempted;
        QString accessFailure;  // what the last way to a low port said
        std::vector<ServeInterfaces::Address> interfaces;
        const ServeJournal* journal = nullptr;
        QDate today;
        QLocale locale;
    };

    static ServeView Present(const State& state);
    // The networks of `text` (commas or spaces between them), or, in
    // `badEntry`, the first entry that is not one.
    static std::optional<ClientRules> ClientRulesFrom(const QString& text, QString* badEntry = nullptr);
    // The record of one row, as Details shows it and the log keeps it.
    static QString RecordText(const ServeRow& row, const QString& folder, const QLocale& locale);
    // The table and every kept row's record.
    static QString LogText(const State& state, const QString& when);
    // One row of the table.
    static ServeView::Row RowView(const ServeRow& row, const QLocale& locale);

private:
    static QString Outcome(const ServeRow& row);
    static QString ProblemText(const State& state);
    static QStringList Devices(const State& state);
    static std::vector<ServeView::Choice> AddressChoices(const State& state, int& index);
    static QString Status(const State& state);
};

}  // namespace ostrel
