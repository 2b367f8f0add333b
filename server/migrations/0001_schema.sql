-- Kalvor server schema, version 1. Portable SQL for SQLite and PostgreSQL;
-- {{ID}} is an auto-numbered primary key, {{BLOB}} a byte column.
-- Times are Unix seconds (BIGINT); dates shown to the game are made from them.

CREATE TABLE meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE users (
  id {{ID}},
  username TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  name TEXT NOT NULL DEFAULT '',
  email TEXT UNIQUE,                 -- lower-cased; NULL when the player gave none
  mobile TEXT NOT NULL DEFAULT '',
  birth_date TEXT NOT NULL DEFAULT '',
  gender INTEGER NOT NULL DEFAULT -1,
  ref_code TEXT NOT NULL UNIQUE,
  agent_ref_code TEXT NOT NULL DEFAULT '',
  agent_user_id BIGINT,
  status INTEGER NOT NULL DEFAULT 1,
  is_login INTEGER NOT NULL DEFAULT 0,
  is_complete INTEGER NOT NULL DEFAULT 0,
  tutorial_level INTEGER NOT NULL DEFAULT 0,
  regdate TEXT NOT NULL,
  regtime TEXT NOT NULL,
  last_login TEXT NOT NULL DEFAULT '',
  created_at BIGINT NOT NULL,
  failed_logins INTEGER NOT NULL DEFAULT 0,
  failed_login_at BIGINT NOT NULL DEFAULT 0
);

-- Access and refresh tokens, stored as SHA-256 hashes only.
CREATE TABLE tokens (
  hash TEXT PRIMARY KEY,
  user_id BIGINT NOT NULL REFERENCES users(id),
  kind TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  created_at BIGINT NOT NULL
);
CREATE INDEX tokens_user ON tokens(user_id);

CREATE TABLE recovery_codes (
  id {{ID}},
  user_id BIGINT NOT NULL REFERENCES users(id),
  code_hash TEXT NOT NULL,
  expires_at BIGINT NOT NULL,
  attempts INTEGER NOT NULL DEFAULT 0,
  used INTEGER NOT NULL DEFAULT 0,   -- 0 open, 1 confirmed, 2 burnt by wrong codes
  created_at BIGINT NOT NULL
);
CREATE INDEX recovery_codes_user ON recovery_codes(user_id);

-- Mail to be delivered (recovery codes); also written to <data>/outbox.log.
CREATE TABLE outbox (
  id {{ID}},
  recipient TEXT NOT NULL,
  subject TEXT NOT NULL,
  body TEXT NOT NULL,
  created_at BIGINT NOT NULL,
  sent_at BIGINT
);

CREATE TABLE progress (
  user_id BIGINT PRIMARY KEY REFERENCES users(id),
  snapshot TEXT NOT NULL,
  reg_date_g TEXT NOT NULL,
  reg_date_j TEXT NOT NULL,
  updated_at BIGINT NOT NULL
);

CREATE TABLE files (
  id BIGINT PRIMARY KEY,
  name TEXT NOT NULL,
  mime TEXT NOT NULL,
  data {{BLOB}} NOT NULL
);

CREATE TABLE assets (
  id BIGINT PRIMARY KEY,
  name TEXT NOT NULL,
  local_name TEXT NOT NULL,
  enable INTEGER NOT NULL DEFAULT 1,
  main_type INTEGER NOT NULL DEFAULT 0,
  file_id BIGINT NOT NULL DEFAULT 0,
  is_composite INTEGER NOT NULL DEFAULT 0,
  is_counter INTEGER NOT NULL DEFAULT 0,   -- an event counter (ledger only)
  sort_order INTEGER NOT NULL
);

-- Members of a composite asset. draw_group 0: always given; n > 0: one weighted draw
-- per group, pecnt percent each, the rest of 100 giving nothing.
CREATE TABLE composites (
  id {{ID}},
  cmp_asset_id BIGINT NOT NULL REFERENCES assets(id),
  asset_id BIGINT NOT NULL REFERENCES assets(id),
  is_const_qty INTEGER NOT NULL DEFAULT 1,
  pecnt INTEGER NOT NULL,
  qty BIGINT NOT NULL,
  draw_group INTEGER NOT NULL DEFAULT 0,
  file_id BIGINT NOT NULL DEFAULT 0
);
CREATE INDEX composites_cmp ON composites(cmp_asset_id);

-- Server balances and what the last applied ledger entry said (see the ledger rule).
CREATE TABLE balances (
  user_id BIGINT NOT NULL REFERENCES users(id),
  asset_id BIGINT NOT NULL,
  balance BIGINT NOT NULL DEFAULT 0,
  seen_qty BIGINT NOT NULL DEFAULT 0,
  seen_used BIGINT NOT NULL DEFAULT 0,
  answered BIGINT NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, asset_id)
);

CREATE TABLE events (
  id {{ID}},
  name TEXT NOT NULL,
  local_name TEXT NOT NULL,
  from_date TEXT NOT NULL,
  to_date TEXT NOT NULL,
  from_time TEXT NOT NULL,
  to_time TEXT NOT NULL,
  asset_id BIGINT NOT NULL,
  is_manual INTEGER NOT NULL DEFAULT 0,
  enable INTEGER NOT NULL DEFAULT 1,
  msg_title TEXT NOT NULL DEFAULT '',
  msg_dsc TEXT NOT NULL DEFAULT '',
  file_pic_id BIGINT NOT NULL DEFAULT 0,
  file_icon_id BIGINT NOT NULL DEFAULT 0,
  prnt_id INTEGER NOT NULL,
  starts_at BIGINT NOT NULL,
  ends_at BIGINT NOT NULL,
  repeat_days INTEGER NOT NULL DEFAULT 0,
  settled INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE event_rewards (
  id {{ID}},
  event_id BIGINT NOT NULL REFERENCES events(id),
  title TEXT NOT NULL DEFAULT '',
  dsc TEXT NOT NULL DEFAULT '',
  from_row INTEGER NOT NULL,
  to_row INTEGER NOT NULL,
  asset_id BIGINT NOT NULL,
  qty BIGINT NOT NULL
);
CREATE INDEX event_rewards_event ON event_rewards(event_id);

CREATE TABLE event_scores (
  event_id BIGINT NOT NULL REFERENCES events(id),
  user_id BIGINT NOT NULL REFERENCES users(id),
  cnt BIGINT NOT NULL DEFAULT 0,
  updated_at BIGINT NOT NULL,
  PRIMARY KEY (event_id, user_id)
);

-- A reward owed to a player (an event rank, a message gift); items in reward_items.
CREATE TABLE reward_history (
  id {{ID}},
  user_id BIGINT NOT NULL REFERENCES users(id),
  event_id BIGINT,
  rank INTEGER NOT NULL DEFAULT 0,
  allocated INTEGER NOT NULL DEFAULT 0,
  created_at BIGINT NOT NULL
);
CREATE INDEX reward_history_user ON reward_history(user_id);

CREATE TABLE reward_items (
  id {{ID}},
  history_id BIGINT NOT NULL REFERENCES reward_history(id),
  asset_id BIGINT NOT NULL,
  qty BIGINT NOT NULL,
  cmp_list TEXT NOT NULL DEFAULT '[]'   -- drawn members of a composite, JSON
);
CREATE INDEX reward_items_history ON reward_items(history_id);

-- Messages: user_id NULL addresses every player, newcomers included.
CREATE TABLE messages (
  id {{ID}},
  user_id BIGINT,
  title TEXT NOT NULL,
  msg TEXT NOT NULL,
  action TEXT NOT NULL DEFAULT 'none',
  file_id BIGINT NOT NULL DEFAULT 0,
  show_frame INTEGER NOT NULL DEFAULT 0,
  frame_file_id BIGINT NOT NULL DEFAULT 0,
  expire_at BIGINT NOT NULL DEFAULT 0,
  rewards TEXT NOT NULL DEFAULT '',     -- JSON list of {asset_id, qty}; '' for none
  created_at BIGINT NOT NULL
);
CREATE INDEX messages_user ON messages(user_id);

-- The reward of a message for one player, made when the player first fetches it.
CREATE TABLE message_rewards (
  message_id BIGINT NOT NULL REFERENCES messages(id),
  user_id BIGINT NOT NULL REFERENCES users(id),
  history_id BIGINT NOT NULL REFERENCES reward_history(id),
  PRIMARY KEY (message_id, user_id)
);

CREATE TABLE vouchers (
  code TEXT PRIMARY KEY,
  expires_at BIGINT NOT NULL,
  max_uses INTEGER NOT NULL,
  uses INTEGER NOT NULL DEFAULT 0,
  prizes TEXT NOT NULL,                 -- JSON list of {asset_id, qty}
  created_at BIGINT NOT NULL
);

CREATE TABLE voucher_claims (
  code TEXT NOT NULL REFERENCES vouchers(code),
  user_id BIGINT NOT NULL REFERENCES users(id),
  claimed_at BIGINT NOT NULL,
  PRIMARY KEY (code, user_id)
);

-- What a magic machine of each level makes, and how long it takes.
CREATE TABLE machine_production (
  level INTEGER NOT NULL,
  asset_id BIGINT NOT NULL,
  qty BIGINT NOT NULL,
  seconds BIGINT NOT NULL,
  PRIMARY KEY (level, asset_id)
);

CREATE TABLE machine_timers (
  user_id BIGINT NOT NULL REFERENCES users(id),
  asset_id BIGINT NOT NULL,
  start_at BIGINT NOT NULL,
  PRIMARY KEY (user_id, asset_id)
);

CREATE TABLE machine_claims (
  id {{ID}},
  user_id BIGINT NOT NULL REFERENCES users(id),
  asset_id BIGINT NOT NULL,
  qty BIGINT NOT NULL,
  claimed_at BIGINT NOT NULL
);
