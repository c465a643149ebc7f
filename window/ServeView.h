#pragma once
// Everything a Serve window shows, as one value computed by ServePresenter:
// the window applies it to its widgets and decides nothing of its own.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace ostrel {

struct ServeView {
    struct Choice {
        QString text;
        QString address;  // empty: every address
        bool operator==(const Choice&) const = default;
    };
    // The table's columns, in order.
    enum Column {
        TimeColumn,
        ClientColumn,
        DirectionColumn,
        NameColumn,
        SizeColumn,
        ProgressColumn,
        RateColumn,
        OutcomeColumn,
        ColumnCount
    };
    struct Row {
        std::uint64_t id = 0;
        QString time;
        QString client;
        QString direction;
        QString name;
        QString size;
        QString progress;
        int percent = -1;  // -1: not known
        QString rate;
        QString outcome;
        bool running = false;
        bool failed = false;
        bool operator==(const Row&) const = default;

        // The text in one column (a Column) of the table.
        QString Cell(int column) const
        {
            switch (column) {
            case TimeColumn:
                return time;
            case ClientColumn:
                return client;
            case DirectionColumn:
                return direction;
            case NameColumn:
                return name;
            case SizeColumn:
                return size;
            case ProgressColumn:
                return progress;
            case RateColumn:
                return rate;
            default:
                return outcome;
            }
        }
    };

    QString title;
    QString folder;  // the whole path, or what stands for none
    std::vector<Choice> addresses;
    int addressIndex = 0;
    bool settingsEnabled = true;
    // The choices as the controls show them.
    int port = 0;
    int uploads = 0;  // an UploadPolicy
    QString clients;
    bool answerFromListeningPort = false;
    int maxTransfers = 0;
    int maxPerClient = 0;
    QString clientsProblem;  // empty: the list is good
    QString startCaption;
    bool startEnabled = false;
    QStringList devices;    // "192.168.1.10 (enp3s0)"
    QString portNote;       // empty on the standard port
    std::vector<Row> rows;  // newest first
    QString dropped;        // empty while none were dropped
    bool clearEnabled = false;
    QString status;
    QString problem;  // why the server did not start, or empty
    bool offerHelper = false;
    bool offerAdministrator = false;
    bool offerOtherPort = false;
};

}  // namespace ostrel
