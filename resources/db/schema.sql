CREATE TABLE def (id INTEGER PRIMARY KEY, name TEXT, value_ TEXT);
CREATE TABLE users (id INTEGER PRIMARY KEY, login TEXT, pass TEXT, disk_ident TEXT, user_ident TEXT, all_ident TEXT, name TEXT, lname TEXT);
