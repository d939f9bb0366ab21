// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What a program makes sure of before it opens anything: each of standard input,
// output and error that was closed is opened on /dev/null, so no file opened later
// takes its number (a work file opened as descriptor 2 would receive the progress
// lines), and a write to a pipe whose reader has gone fails with EPIPE instead of
// killing the program in the middle of a dump.
void prepareStandardStreams();
