#!/bin/bash
# amplior end to end, as a person uses it: the real program under a virtual X server with the real neural
# process and a real network. It starts with a picture handed over on the command line ("-s": the picture
# "input.png" of the working folder "input"), shows its preview, the Process button is clicked with the
# mouse, and the result "output.png" must appear at four times the picture's size.
#
#   amplior_e2e.sh <path of amplior> [folder for screenshots]
#
# Exits 77 (skipped) only when Xvfb or xdotool is missing.
set -u
amplior=$1
shots=${2:-${AMPLIOR_E2E_SHOTS:-}}

required_tools=""
. "$(dirname "$0")/xvfb_session.sh"
input=$HOME/Documents/RerudUruvi/input
tmp=$HOME/Documents/RerudUruvi/tmp
mkdir -p "$input"
gm convert -size 48x32 'gradient:#c04020-#2040c0' "$input/input.png" || fail "could not make the input picture"

# A virtual screen on a free display number.
start_xvfb

# The engine's log names each neural run and how it ended.
export QT_QPA_PLATFORM=xcb OMP_NUM_THREADS=1 QT_LOGGING_RULES="amplior.engine.debug=true"
"$amplior" -s >"$work/amplior.log" 2>&1 &
app_pid=$!

wait_for 60 xdotool search --onlyvisible --name 'Clarivo Studio' >/dev/null || fail "no main window"
window=$(xdotool search --onlyvisible --name 'Clarivo Studio' | head -n 1)

# The hand-off loads the picture 300 ms after start-up and previews it: a neural run on the preview's file
# that ended well (its working files are removed when it ends).
wait_for 120 grep -q 'ended with status 0' "$work/amplior.log" || fail "no preview"
grep -q 'prev.tmp' "$work/amplior.log" || fail "the first neural run was not the preview's"
sleep 1
[ -n "$shots" ] && import -window root "$shots/e2e-preview.png"

[ -e "$input/output.png" ] && fail "output.png exists before Process was pressed"
# The red Process button lies at the bottom of the left pane, above the status bar.
eval "$(xdotool getwindowgeometry --shell "$window")"
button_x=$((X + ${AMPLIOR_E2E_BUTTON_X:-110}))
button_y=$((Y + HEIGHT - ${AMPLIOR_E2E_BUTTON_FROM_BOTTOM:-55}))
xdotool mousemove --sync "$button_x" "$button_y" click 1

wait_for 180 test -s "$input/output.png" || fail "no output.png after pressing Process at $button_x,$button_y"
sleep 0.5
[ -n "$shots" ] && import -window root "$shots/e2e-finished.png"
size=$(gm identify -format '%w %h' "$input/output.png")
[ "$size" = "192 128" ] || fail "output.png is $size, expected 192 128"
kill -0 "$app_pid" 2>/dev/null || fail "the program ended"
echo "output.png: $size"
exit 0
