#pragma once

// The calibration certificate of a session: a PDF page (or pages) with the module's identity, the
// date, the technician, the reference instrument, the conditions, a table of every point (the
// reference, as found and its error, as left and its error, the tolerance and the result), the
// overall result, room for the signatures, the certificate number and the next due date; and the
// same as CSV. Made from the session alone, in the language asked for: made again from the
// history, it holds the same content.

#include "base/Resources.h"
#include "calibration/CalibrationSession.h"

#include <QByteArray>
#include <QString>

// The certificate as a rich-text document (HTML), as the PDF lays it out.
QString CertificateHtml(const CalibrationSession &session, UiLanguage language);

// Writes the PDF (A4); false with the reason in `error` when the file cannot be written.
bool WriteCertificatePdf(const CalibrationSession &session, UiLanguage language,
                         const QString &path, QString *error = nullptr);

// The certificate as CSV (UTF-8 with a byte-order mark, CR LF): the heading fields as name, value
// records, an empty record, then one record per point under a heading record.
QByteArray CertificateCsv(const CalibrationSession &session, UiLanguage language);
