#pragma once
// The warning of a log that cannot be written, held back at start-up
// (PokazujBledyZapisuDziennika in ui_service.h tells it at once): a modal box
// before the add-on has taken its name on the bus would keep it off the bus
// until someone answered, and the ERP's call would fail meanwhile.
class QWidget;

// From now on a log line that cannot be written is told as
// PokazujBledyZapisuDziennika tells it, but the first warning waits for
// ZwolnijBledyZapisuDziennika.
void WstrzymajBledyZapisuDziennika();
// Lets a warning held so far come: at once, or, when `nadOknem`, over the
// first window the add-on then shows (started by the ERP, whose call opens
// one). Later warnings come at once.
void ZwolnijBledyZapisuDziennika(bool nadOknem);
// Called by ShowModalWindow with each window it shows: a warning held for
// the first window is shown over it.
void OknoPokazane(QWidget* okno);
