# shellcheck shell=bash
# Sourced by the window tests: the simulator's shots of the session they
# type, at the tests' speed (ATTRACTOR_SPEED=0.25, passes of 8 s): the view
# menu as WORK/sim-view-menu.png and the first second of a sound-off run
# with 10, 28 and 2.7 twice as WORK/sim-run.png.
#   make_reference_shots SIMULATOR WORK
make_reference_shots() {
  local sim=$1 work=$2
  local values=$'wait 0.2\ntype 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.7\\n\nwait 0.2\ntype 10\\n\nwait 0.2\ntype 28\\n\nwait 0.2\ntype 2.7\\n'
  cat >"$work/sim.script" <<SCRIPT
wait 0.5
key a
wait 0.5
shot $work/sim-view-menu.png
key 2
wait 0.5
key 0
$values
wait 1
shot $work/sim-run.png
key F1
SCRIPT
  "$sim" --speed 0.25 "$work/sim.script" >"$work/sim.log" 2>&1 || {
    echo "the simulator failed"
    cat "$work/sim.log"
    return 1
  }
}
