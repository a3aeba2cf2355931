"""result.py on result files as winprobe writes them: a station as it should be, a Western code
page that turns the name into mojibake, a crash, and damaged files."""
import unittest

import result

NAME = "Лебедева Екатерина Андреевна"
NAME_CP1251 = "cbe5e1e5e4e5e2e020c5eae0f2e5f0e8ede020c0ede4f0e5e5e2ede0"
NAME_UTF8 = ("d09bd0b5d0b1d0b5d0b4d0b5d0b2d0b020d095d0bad0b0d182d0b5d180d0b8d0bdd0b020d090d0bdd0b4d180"
             "d0b5d0b5d0b2d0bdd0b0")
# NAME's CP1251 bytes read as CP1252: "Ëåáåäåâà Åêàòåðèíà Àíäðååâíà".
MOJIBAKE_UTF8 = ("c38bc3a5c3a1c3a5c3a4c3a5c3a2c3a020c385c3aac3a0c3b2c3a5c3b0c3a8c3adc3a020c380c3adc3a4c3b0"
                 "c3a5c3a5c3a2c3adc3a0")

GOOD = (
    "acp=1251\r\noemcp=866\r\ndb1_open=yes\r\n"
    f"name_bytes={NAME_CP1251}\r\nname_acp_utf8={NAME_UTF8}\r\nname_acp_matches=yes\r\n"
    "db_open=yes\r\ndb_size=1093632\r\ndb_head=00010000\r\ndb_magic=ok\r\n"
    "cwd_hex=5a3a5c686f6d655c73746174696f6e5c666f6c646572\r\ncwd=Z:\\home\\station\\folder\r\n"
    "window=shown\r\ndb2_written=yes\r\nended=ok\r\n").encode("ascii")

WESTERN = (
    "acp=1252\r\noemcp=437\r\ndb1_open=yes\r\n"
    f"name_bytes={NAME_CP1251}\r\nname_acp_utf8={MOJIBAKE_UTF8}\r\nname_acp_matches=no\r\n"
    "db_open=yes\r\ndb_size=1093632\r\ndb_head=00010000\r\ndb_magic=ok\r\n"
    "cwd_hex=5a3a5c686f6d655c73746174696f6e5c666f6c646572\r\ncwd=Z:\\home\\station\\folder\r\n"
    "window=shown\r\ndb2_written=yes\r\nended=ok\r\n").encode("ascii")

CRASHED = b"acp=1251\r\noemcp=866\r\ncrashing=yes\r\n"


class Parse(unittest.TestCase):
    def test_hex_values_come_back_as_bytes_and_the_rest_as_text(self):
        found = result.parse(GOOD)
        self.assertEqual(found["name_bytes"].decode("cp1251"), NAME)
        self.assertEqual(found["name_acp_utf8"].decode("utf-8"), NAME)
        self.assertEqual(found["db_head"], b"\x00\x01\x00\x00")
        self.assertEqual(found["cwd_hex"], b"Z:\\home\\station\\folder")
        self.assertEqual(found["cwd"], "Z:\\home\\station\\folder")
        self.assertEqual(found["acp"], "1251")
        self.assertEqual(found["db_open"], "yes")

    def test_an_empty_hex_value_is_empty_bytes(self):
        self.assertEqual(result.parse("name_bytes=\n")["name_bytes"], b"")

    def test_the_argument_for_a_name_is_its_utf8_in_hex(self):
        self.assertEqual(result.expect_name_argument(NAME), NAME_UTF8)


class Check(unittest.TestCase):
    def test_a_station_as_it_should_be_has_no_problems(self):
        self.assertEqual(result.check(result.parse(GOOD), NAME), [])

    def test_a_western_code_page_is_reported_with_the_name_wine_read(self):
        problems = result.check(result.parse(WESTERN), NAME)
        text = "\n".join(problems)
        self.assertEqual(len(problems), 3, text)
        self.assertIn("acp is '1252'", text)
        self.assertIn("oemcp is '437'", text)
        self.assertIn("Ëåáåäåâà Åêàòåðèíà Àíäðååâíà", text)

    def test_a_crash_is_reported_with_everything_it_left_undone(self):
        problems = result.check(result.parse(CRASHED), NAME)
        text = "\n".join(problems)
        self.assertIn("crashed", problems[0])
        for key in ("db1_open", "name_acp_matches", "db_open", "window", "db2_written", "ended"):
            self.assertIn(key, text)
        self.assertNotIn("acp is", text)

    def test_damaged_and_wrong_values_are_each_reported(self):
        cases = [
            ("another student's name", GOOD.replace(NAME_CP1251.encode(), b"c0c1"),
             "not 'Лебедева"),
            ("the database missing", GOOD.replace(b"db_open=yes", b"db_open=no (3)"),
             "db_open is 'no (3)'"),
            ("not a Jet file", GOOD.replace(b"db_magic=ok", b"db_magic=bad"), "db_magic is 'bad'"),
            ("no window", GOOD.replace(b"window=shown\r\n", b""), "window is missing"),
            ("a line cut short", GOOD + b"ended", "['ended']"),
            ("broken hex", GOOD.replace(NAME_CP1251.encode(), b"c0c"), "name_bytes"),
            ("refused arguments", b"args=bad\r\n", "refused its arguments"),
            ("an empty file", b"", "acp is missing"),
        ]
        for what, text, problem in cases:
            with self.subTest(what):
                problems = result.check(result.parse(text), NAME)
                self.assertTrue(any(problem in p for p in problems), problems)


if __name__ == "__main__":
    unittest.main()
