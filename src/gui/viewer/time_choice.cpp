#include "gui/viewer/time_choice.h"

#include <optional>

#include "core/time_zone.h"

namespace vs::gui {

namespace {

TimeChoice& Choice() {
    static TimeChoice choice;
    return choice;
}

std::optional<ScopedTimeZone>& ChosenZone() {
    static std::optional<ScopedTimeZone> zone;
    return zone;
}

// This computer's zone as named while no zone of ours was in force.
QString& ComputerZone() {
    static QString name;
    return name;
}

QString ComputerZoneName() {
    return ChosenZone() ? ComputerZone() : QString::fromStdString(CurrentTimeZoneName());
}

}  // namespace

const TimeChoice& CurrentTimeChoice() {
    return Choice();
}

void ApplyTimeChoice(const TimeChoice& choice) {
    if (choice.zone != Choice().zone) {
        // The computer's own setting comes back first, then the new zone goes over it.
        ChosenZone().reset();
        ComputerZone() = QString::fromStdString(CurrentTimeZoneName());
        if (!choice.zone.isEmpty())
            ChosenZone().emplace(choice.zone.toStdString());
    }
    Choice() = choice;
}

QString ShownZoneName(const TimeChoice& choice) {
    if (choice.utc)
        return QStringLiteral("UTC");
    if (!choice.zone.isEmpty())
        return choice.zone;
    return ComputerZoneName();
}

}  // namespace vs::gui
