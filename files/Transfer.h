#pragma once

// The whole-configuration transfer: Upload reads the connected module's configuration into the
// model and shows it; Download writes the model into the module, checking every echo.

// Module to model: the identity, the kind, the panel and the configuration of the kind. True when
// all of it was read; a failure has been told.
bool ConfigUpload();

// Model to module, after the user confirms. A failure is told and ends the download; the program
// and its configuration stay as they were. True when every write was echoed; false when one was
// not, or the user did not confirm (DialogOk then tells which).
bool ConfigDownload();
