# Shared by the real-window checks (sourced, not run): a private work folder and home for the program, a
# virtual X server on a free display, and the helpers the checks wait and fail with. The caller sets
# `required_tools` before sourcing and `app_pid` once it has started the program.
#   fail TEXT        screenshot (when SHOTS is set), the program's last output, exit 1
#   wait_for S CMD   waits up to S seconds for CMD to succeed
#   start_xvfb       starts the server and exports DISPLAY

for tool in Xvfb xdotool ${required_tools:-}; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "skipped: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
xvfb_pid=
app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null && wait "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT

fail() {
    echo "FAILED: $*"
    [ -n "${shots:-}" ] && [ -n "${DISPLAY:-}" ] && command -v import >/dev/null && import -window root "$shots/failed.png"
    [ -f "$work/amplior.log" ] && { echo "--- program output"; tail -n 30 "$work/amplior.log"; }
    exit 1
}

wait_for() {
    local limit=$1
    shift
    local end=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $end ] && return 1
        sleep 0.2
    done
}

# A home of its own: settings, working folder and the endpoint never meet another run. The device test a
# first start opens by itself would cover the window: it is marked as offered already.
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_RUNTIME_DIR=$work/runtime
mkdir -p "$XDG_CONFIG_HOME/Orrindale" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[Settings]\nFirsttest=1\n' >"$XDG_CONFIG_HOME/Orrindale/Vantorel.conf"

start_xvfb() {
    Xvfb -displayfd 5 -screen 0 1600x1000x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
    xvfb_pid=$!
    wait_for 20 test -s "$work/display" || fail "Xvfb did not start"
    export DISPLAY=:$(head -n 1 "$work/display")
}
