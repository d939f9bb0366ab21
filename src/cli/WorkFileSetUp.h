#pragma once

#include <QString>

class BinaryFiles;
class Prompts;

// How opening the work file went.
struct WorkFileSetUp
{
    QString name;
    int exitCode = 0; // ExitCode::Success when file 1 is open on it
    QString message;
    bool startedEmpty = false; // created or replaced, so no earlier blocks are in it
};

// Opens the work file of target as file 1. An existing one is replaced when replace
// is given, otherwise the replace question decides (Yes: start empty; No: keep its
// contents, the payloads overwrite it from position 1; Cancel: nothing is done).
WorkFileSetUp setUpWorkFile(BinaryFiles& files, Prompts& prompts, const QString& target,
                            bool replace);
