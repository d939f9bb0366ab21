#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes the seed corpora; the input layouts are those the targets document.
set -euo pipefail
cd "$(dirname "$0")/corpus"

payload='\x80\xC8\xE8\xD6\xBC\xA6\xD7\xCD'
ff8='\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF'

seed() { printf "$2" >"$1"; }

mkdir -p session
rm -f block_stream/* session/* unpacker/*
cd block_stream
seed clean_block_accepted "\x00BegT${payload}O"
seed junk_then_partial_header '\x00\x01\xFFxBBe'
seed junk_then_block "\x00xyBeBBegT${payload}O"
seed rejected_then_resent "\x00BegT${ff8}NBegT${ff8}O"
seed lower_case_reply "\x00BegT${payload}o"
seed header_inside_payload '\x00BegTBegTBegTOBegT\x81\x82\x83\x84\x85\x86\x87\x88N'
seed payload_with_7f "\x00BegT\x80\x80\x7F\x80\x80\x80\x80\x80O"
seed no_reply "\x00BegT${payload}"
seed replies_apart "\x05BegT${payload}BegT${ff8}NO"
seed two_blocks "\x00BegT${payload}OBegT${ff8}O"
cd ..

# An image of 20 bytes (three blocks); each piece announced by its control byte.
cd session
seed three_blocks_joined "\x13\x0cBegT${payload}\x01O\x0cBegT${ff8}\x01O\x0cBegT${payload}\x01O"
seed bytes_apart_with_time "\x13\x14BegT\x18${payload}\x21O\x04BegT"
seed junk_reject_resend "\x13\x05xyBeB\x0cBegT${ff8}\x01N\x0cBegT${ff8}\x01O"
seed no_reply_times_out "\x13\x0cBegT${payload}\xf0"
seed wrong_reply "\x13\x0cBegT${payload}\x01o"
seed silence_after_a_block "\x13\x0cBegT${payload}\x01O\xf0\xf0"
cd ..

cd unpacker
seed example_block "\x00\x06\x00\x00${payload}"
seed example_then_next "\x00\x07\x00\x03${payload}\x81\xC0${ff8}"
seed byte_7f_at_3 '\x00\x0D\x00\x00\x80\x80\x7F\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80'
seed all_80 '\x00\x0D\x00\x05\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80'
seed all_ff "\x00\x0D\x00\x00${ff8}${ff8}"
seed work_too_short '\x00\x63\x00\x00\x80\x80\x80\x80\x80\x80\x80\x80\x80\x80'
seed one_megabyte_ff "\xF0\x00\x00\x04${ff8}"
seed two_megabytes_example "\xF1\x00\x00\x00${payload}"
seed one_megabyte_with_7f "\xF0\x00\x00\x01${ff8}${ff8}${ff8}\x7F"
