#pragma once
// Qt's own texts (file dialogs, standard buttons of message boxes) in Polish.
class QCoreApplication;

// Loads Qt's Polish translations from the system's Qt translation folder and
// gives Qt's standard dialogs the Polish locale (dates and sizes in a file
// dialog as a Polish user reads them). The process-wide default locale stays
// as it is, so numbers written into files and SQL keep their "." everywhere.
// False when the translations are not installed (the texts stay English).
bool InstallPolishTranslations(QCoreApplication& app);
