# The peer of bench_csvimport: the same two CSV files imported as a notebook would, each read
# whole by pandas and written into a new SQLite file with to_sql.
#   python3 peer_pandas.py RESULTS.csv PAYOUTS.csv NEW.sqlite
import sqlite3
import sys

import pandas

results, payouts, store = sys.argv[1:4]
with sqlite3.connect(store) as db:
    for path, table in ((results, "runs"), (payouts, "payouts")):
        pandas.read_csv(path).to_sql(table, db, index=False)
