#!/usr/bin/env bash
# One configuration applied to a fleet with dvrctl: N real recorder agents on
# loopback (no camera streams), each given the same settings copy with
# `dvrctl apply --jobs 16`, once directly and once through relays that hold
# every chunk 50 ms each way (100 ms round trip; the TCP connection set-up
# itself is not delayed). Each apply changes every recorder. Measured: the
# wall time of each apply and dvrctl's peak resident memory (/usr/bin/time).
# Also the CPU time dvrctl and the agents used during each apply, to tell
# where the time goes. Goal: 200 recorders in 20 s or less at 100 ms round
# trip.
#
#   bench/fleet_scale.sh [BUILD_DIR]      (default build/rel)
#   COUNTS="10 50 200" JOBS=16 RTT_MS=100 bench/fleet_scale.sh build/dev
#
# BUILD_DIR needs the targets dvrctl, dvr-recorderd and fleet_delayproxy;
# build it without sanitizers for figures. Scratch folders go to TMPDIR.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" = "--measure" ]; then
  # Inside scripts/fleet-agents: FLEET_DIR, FLEET_HOSTS, FLEET_KNOWN and FLEET_PASSWORD_FILE are set.
  shift
  BUILD=$1 N=$2 ROW=$3
  DVRCTL="$BUILD/apps/dvrctl/dvrctl"
  ctl=("$DVRCTL" --json --password-file "$FLEET_PASSWORD_FILE")
  read -r -a hosts <<<"$FLEET_HOSTS"

  # Two copies of the first recorder's settings, each different from the
  # other and from a fresh recorder: both applies change every recorder.
  "${ctl[@]}" --known "$FLEET_KNOWN" export "${hosts[0]}" -o "$FLEET_DIR/exported.json" >/dev/null
  python3 - "$FLEET_DIR" <<'EOF'
import json, sys
folder = sys.argv[1]
with open(folder + "/exported.json", encoding="utf-8") as f:
    copy = json.load(f)
rows = [r for r in copy["settings"] if (r["code"], r["index"]) != ("800000", 0)]
for name, brightness in (("direct", "61"), ("delayed", "62")):
    copy["settings"] = rows + [{"code": "800000", "index": 0, "value": brightness}]
    with open(f"{folder}/{name}.json", "w", encoding="utf-8") as f:
        json.dump(copy, f)
EOF

  # One relay per agent; it ends when its standard input (the fifo) closes.
  mkfifo "$FLEET_DIR/relay.in"
  ports=()
  for h in "${hosts[@]}"; do ports+=("${h##*:}"); done
  "$BUILD/bench/fleet_delayproxy" "$RTT_MS" "${ports[@]}" <"$FLEET_DIR/relay.in" >"$FLEET_DIR/relays" &
  RELAY=$!
  exec 3>"$FLEET_DIR/relay.in"
  trap 'exec 3>&-; kill "$RELAY" 2>/dev/null || true; wait "$RELAY" 2>/dev/null || true' EXIT
  for _ in $(seq 600); do
    [ "$(wc -l <"$FLEET_DIR/relays")" -eq "$N" ] && break
    kill -0 "$RELAY" 2>/dev/null || { echo "the relays did not start" >&2; exit 1; }
    sleep 0.1
  done
  [ "$(wc -l <"$FLEET_DIR/relays")" -eq "$N" ] || { echo "the relays did not start" >&2; exit 1; }
  # The relays' ports carry the agents' pins.
  python3 - "$FLEET_DIR" <<'EOF'
import sys
folder = sys.argv[1]
relay = dict(line.split() for line in open(folder + "/relays", encoding="utf-8"))
with open(folder + "/known.delayed", "w", encoding="utf-8") as out, open(folder + "/hosts.delayed", "w", encoding="utf-8") as hosts:
    for line in open(folder + "/known", encoding="utf-8"):
        host, fingerprint = line.split()
        address, port = host.rsplit(":", 1)
        out.write(f"{address}:{relay[port]} {fingerprint}\n")
        hosts.write(f"{address}:{relay[port]}\n")
EOF
  mapfile -t delayed <"$FLEET_DIR/hosts.delayed"

  # The CPU seconds the agents have used so far.
  agents_cpu() {
    python3 - "$FLEET_DIR/agents" <<'EOF'
import os, sys
ticks = 0
for line in open(sys.argv[1], encoding="utf-8"):
    with open(f"/proc/{line.split()[1]}/stat", encoding="utf-8") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    ticks += int(fields[11]) + int(fields[12])
print(ticks / os.sysconf("SC_CLK_TCK"))
EOF
  }

  # Prints "SECONDS PEAK_KB DVRCTL_CPU_S AGENTS_CPU_S" of one apply, after
  # checking that every recorder changed.
  apply() {
    local name=$1 known=$2; shift 2
    local start end cpu_before cpu_after
    cpu_before=$(agents_cpu)
    start=$EPOCHREALTIME
    /usr/bin/time -v -o "$FLEET_DIR/time.$name" "${ctl[@]}" --known "$known" \
      apply "$FLEET_DIR/$name.json" "$@" --jobs "$JOBS" >"$FLEET_DIR/apply.$name.json" || true
    end=$EPOCHREALTIME
    python3 - "$FLEET_DIR/apply.$name.json" "$#" <<'EOF' || return 1
import json, sys
try:
    recorders = json.load(open(sys.argv[1], encoding="utf-8"))["recorders"]
except (OSError, ValueError, KeyError) as error:
    sys.exit(f"no answer from dvrctl apply: {error}")
bad = [r for r in recorders if not (r.get("ok") and r.get("changed"))]
if len(recorders) != int(sys.argv[2]) or bad:
    sys.exit(f"{len(bad)} of {len(recorders)} recorders not changed, e.g. {bad[:1]}")
EOF
    cpu_after=$(agents_cpu)
    local kb user sys
    kb=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$FLEET_DIR/time.$name")
    user=$(sed -n 's/.*User time (seconds): //p' "$FLEET_DIR/time.$name")
    sys=$(sed -n 's/.*System time (seconds): //p' "$FLEET_DIR/time.$name")
    python3 -c "print(f'{$end - $start:.2f} $kb {$user + $sys:.1f} {$cpu_after - $cpu_before:.1f}')"
  }
  direct=$(apply direct "$FLEET_KNOWN" "${hosts[@]}")
  delayed_result=$(apply delayed "$FLEET_DIR/known.delayed" "${delayed[@]}")
  read -r direct_s direct_kb direct_ctl direct_agents <<<"$direct"
  read -r delayed_s delayed_kb delayed_ctl delayed_agents <<<"$delayed_result"
  peak=$(( direct_kb > delayed_kb ? direct_kb : delayed_kb ))
  printf '%s %s %s %s %s/%s %s/%s\n' "$N" "$direct_s" "$delayed_s" "$((peak / 1024))" \
    "$direct_ctl" "$delayed_ctl" "$direct_agents" "$delayed_agents" >>"$ROW"
  exit 0
fi

BUILD=$(realpath "${1:-build/rel}")
export JOBS=${JOBS:-16} RTT_MS=${RTT_MS:-100}
for program in apps/dvrctl/dvrctl apps/dvr-recorderd/dvr-recorderd bench/fleet_delayproxy; do
  [ -x "$BUILD/$program" ] || { echo "missing $BUILD/$program: build the targets dvrctl dvr-recorderd fleet_delayproxy" >&2; exit 2; }
done
# An agent, a relay and a client connection for each recorder.
ulimit -n "$(ulimit -Hn)"
SCRATCH=$(mktemp -d "${TMPDIR:-/tmp}/fleet-scale.XXXXXX")
trap 'rm -rf "$SCRATCH"' EXIT
ROWS="$SCRATCH/rows"
: >"$ROWS"
for n in ${COUNTS:-10 50 200}; do
  echo "== $n agents" >&2
  scripts/fleet-agents --agent "$BUILD/apps/dvr-recorderd/dvr-recorderd" --count "$n" --dir "$SCRATCH/$n" \
    -- "$0" --measure "$BUILD" "$n" "$ROWS" || echo "$n failed" >&2
done
# CPU: seconds used during the direct / the delayed apply.
printf '\n%-10s %-9s %-15s %-19s %-16s %s\n' "recorders" "direct s" "${RTT_MS} ms RTT s" "dvrctl peak RSS MB" \
  "dvrctl CPU s" "agents' CPU s"
while read -r n direct delayed mb ctl agents; do
  printf '%-10s %-9s %-15s %-19s %-16s %s\n' "$n" "$direct" "$delayed" "$mb" "$ctl" "$agents"
done <"$ROWS"
