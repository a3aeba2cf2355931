"""What winprobe.exe found when the station started it as an exercise: its result file read into
a dict, and the list of what is wrong with it for a station (a Russian Windows under Wine).

    found = result.parse(text)            # text: winprobe.txt, bytes or str
    problems = result.check(found, "Лебедева Екатерина Андреевна")

Used by the booted image test, which fetches winprobe.txt through the guest agent.
"""

# Keys whose values winprobe writes as hex; parse() gives them as bytes.
HEX_KEYS = frozenset({"name_bytes", "name_acp_utf8", "db_head", "cwd_hex"})


def expect_name_argument(name):
    """The --expect-name argument for a student's name."""
    return name.encode("utf-8").hex()


def parse(text):
    """key=value lines (CR LF or LF) into a dict; hex values as bytes. A key written twice keeps
    its last value; a line without '=' is kept under its own text with the value None, so that a
    damaged file shows in check()."""
    if isinstance(text, bytes):
        text = text.decode("ascii", errors="replace")
    found = {}
    for line in text.splitlines():
        if not line.strip():
            continue
        key, sep, value = line.partition("=")
        if not sep:
            found[line] = None
            continue
        if key in HEX_KEYS:
            try:
                value = bytes.fromhex(value)
            except ValueError:
                value = None
        found[key] = value
    return found


def _name_text(raw, encoding):
    if raw is None:
        return "(none)"
    return repr(raw.decode(encoding, errors="replace"))


def check(result, expected_name):
    """Everything that is not as a station needs it, in plain sentences; empty when all is well."""
    problems = []

    def expect(key, wanted, why):
        value = result.get(key)
        if value != wanted:
            shown = "missing" if key not in result else repr(value)
            problems.append(f"{key} is {shown}, not {wanted!r}: {why}")

    if result.get("crashing") == "yes":
        problems.append("winprobe crashed on purpose (--crash) after the code pages")
    if result.get("args") is not None:
        problems.append(f"winprobe refused its arguments: args={result['args']}")
    broken = [key for key, value in result.items() if value is None]
    if broken:
        problems.append(f"lines winprobe did not write so: {broken!r}")

    expect("acp", "1251", "the exercise programs read the student's name as CP1251")
    expect("oemcp", "866", "the OEM code page of a Russian Windows")
    expect("db1_open", "yes", "db1.out is the menu's sign-in record for the exercise")
    name = result.get("name_bytes")
    wanted = expected_name.encode("cp1251")
    if name is not None and name != wanted:
        problems.append(f"db1.out's first line is {_name_text(name, 'cp1251')} in CP1251, "
                        f"not {expected_name!r}")
    if result.get("name_acp_matches") != "yes":
        problems.append(f"name_acp_matches is {result.get('name_acp_matches')!r}, not 'yes': "
                        f"Windows read the name as {_name_text(result.get('name_acp_utf8'), 'utf-8')}"
                        f", not {expected_name!r}")
    expect("db_open", "yes", "the exercises open the students database")
    if result.get("db_open") == "yes":
        expect("db_magic", "ok", "the students database must start as a Jet database does")
    expect("window", "shown", "the exercise's window must be painted")
    expect("db2_written", "yes", "the exercise's result file must be written")
    expect("ended", "ok", "winprobe must run to its end")
    return problems
