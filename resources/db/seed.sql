-- VxOffline database: the rows shipped with a new db/data.vdb.
--
-- vx_makedb runs this file right after schema.sql, in the same transaction.
-- It holds the program state rows, the registration of the 14 sections, the
-- rights and a small Russian sample of every reference table that must not
-- be empty; the site's reference-table update replaces the sample later.
-- No user is shipped: the first start creates user "1" without a password.

-- Program state. hb_update 2: the texts are UTF-8 already, nothing to
-- convert. id_disk is filled at the first start.
INSERT INTO def (id, name, value_) VALUES
    (1, 'hb_update', '2'),
    (2, 'lang', 'RU'),
    (3, 'id_disk', ''),
    (4, 'counter_photo', '1'),
    (5, 'active_vol', '0');

-- The sections, volume by volume with their sub-chapters in the order the
-- main window expects: cars, special vehicles, motorbikes, water craft,
-- tuning, tyres.
INSERT INTO s_debris (id, key_, value_, value_02, desc_, bshow, adv, grid_res_info) VALUES
    (1,  'db_type', 'auto',             'baseauto',       'Авто / автомобили',        '1', '', ''),
    (2,  'db_type', 'auto2constr',      'constrbase',     'Авто / конструкторы',      '1', '', ''),
    (3,  'db_type', 'auto2half',        'halfbase',       'Авто / половинки',         '1', '', ''),
    (4,  'db_type', 'auto2parts',       'hlambase',       'Авто / на запчасти',       '1', '', ''),
    (5,  'db_type', 'power',            'specbase',       'Спецтехника / спецтехника', '1', '', ''),
    (6,  'db_type', 'power2powerparts', 'basepowerparts', 'Спецтехника / запчасти',   '1', '', ''),
    (7,  'db_type', 'moto',             'motobase',       'Мотоциклы / мотоциклы',    '1', '', ''),
    (8,  'db_type', 'moto2motoparts',   'basemotoparts',  'Мотоциклы / запчасти',     '1', '', ''),
    (9,  'db_type', 'water',            'waterbase',      'Водная техника',           '1', '', ''),
    (10, 'db_type', 'tuning',           'basetuning',     'Тюнинг / тюнинг',          '1', '', ''),
    (11, 'db_type', 'tuning2sound',     'basesound',      'Тюнинг / автозвук',        '1', '', ''),
    (12, 'db_type', 'tyre',             'basetyre',       'Резина / резина',          '1', '', ''),
    (13, 'db_type', 'tyre2wheel',       'basetyre',       'Резина / литье',           '1', '', ''),
    (14, 'db_type', 'tyre2tyrewheel',   'basetyre',       'Резина / резина с литьем', '1', '', '');

-- Rights; the description is shown when a user lacks the right.
INSERT INTO users_point (id, ident, descr) VALUES
    (1, 'adv_view',             'Просмотр объявлений'),
    (2, 'adv_add',              'Добавление объявлений'),
    (3, 'adv_edit',             'Редактирование объявлений'),
    (4, 'adv_del',              'Удаление объявлений'),
    (5, 'adv_send_to_tornavel', 'Передача объявлений на сайт'),
    (6, 'handbook_update',      'Обновление справочников'),
    (7, 'hist_view',            'Просмотр истории изменений'),
    (8, 'manag_users',          'Управление пользователями'),
    (9, 'prog_tuning',          'Настройка программы');

-- Reference tables.

-- The car dialogs select "легковая" by default.
INSERT INTO s_typeauto (id, name) VALUES
    (1, 'легковая'),
    (2, 'внедорожник'),
    (3, 'микроавтобус'),
    (4, 'минивэн'),
    (5, 'грузовик'),
    (6, 'автобус');

-- TOYOTA has id 1: the car dialogs select the maker with id 1, and the lists
-- filled at start-up select the maker named exactly "TOYOTA".
INSERT INTO s_firms (id, name, type_of_firm) VALUES
    (1,  'TOYOTA',      '_auto_power_'),
    (2,  'NISSAN',      '_auto_power_'),
    (3,  'HONDA',       '_auto_moto_water_'),
    (4,  'MAZDA',       '_auto_'),
    (5,  'MITSUBISHI',  '_auto_power_'),
    (6,  'SUBARU',      '_auto_'),
    (7,  'SUZUKI',      '_auto_moto_water_'),
    (8,  'ISUZU',       '_auto_power_'),
    (9,  'ВАЗ',         '_auto_'),
    (10, 'УАЗ',         '_auto_'),
    (11, 'KOMATSU',     '_power_'),
    (12, 'HITACHI',     '_power_'),
    (13, 'КАМАЗ',       '_power_'),
    (14, 'YAMAHA',      '_moto_water_sound_'),
    (15, 'KAWASAKI',    '_moto_water_'),
    (16, 'Урал',        '_moto_'),
    (17, 'TOHATSU',     '_water_'),
    (18, 'PIONEER',     '_sound_'),
    (19, 'ALPINE',      '_sound_'),
    (20, 'KENWOOD',     '_sound_');

-- Every car maker has models, so that the model list is never empty.
INSERT INTO s_marks (id, name, id_s_firms) VALUES
    (1,  'Corolla',      1),
    (2,  'Camry',        1),
    (3,  'Mark II',      1),
    (4,  'Land Cruiser', 1),
    (5,  'Prius',        1),
    (6,  'Skyline',      2),
    (7,  'X-Trail',      2),
    (8,  'Sunny',        2),
    (9,  'Civic',        3),
    (10, 'Accord',       3),
    (11, 'CR-V',         3),
    (12, 'Demio',        4),
    (13, 'Familia',      4),
    (14, 'Pajero',       5),
    (15, 'Lancer',       5),
    (16, 'Impreza',      6),
    (17, 'Forester',     6),
    (18, 'Escudo',       7),
    (19, 'Swift',        7),
    (20, 'Elf',          8),
    (21, 'Bighorn',      8),
    (22, '2107',         9),
    (23, 'Нива',         9),
    (24, 'Патриот',      10),
    (25, 'Буханка',      10);

INSERT INTO s_color (id, name) VALUES
    (1,  'белый'),
    (2,  'черный'),
    (3,  'серебристый'),
    (4,  'серый'),
    (5,  'красный'),
    (6,  'синий'),
    (7,  'зеленый'),
    (8,  'желтый'),
    (9,  'коричневый'),
    (10, 'бежевый');

INSERT INTO s_driving_gear (id, name) VALUES
    (1, 'передний'),
    (2, 'задний'),
    (3, 'полный');

INSERT INTO s_typepower (id, name) VALUES
    (1, 'экскаватор'),
    (2, 'бульдозер'),
    (3, 'автокран'),
    (4, 'погрузчик'),
    (5, 'самосвал'),
    (6, 'трактор');

INSERT INTO s_typemoto (id, name) VALUES
    (1, 'мотоцикл'),
    (2, 'скутер'),
    (3, 'мопед'),
    (4, 'квадроцикл'),
    (5, 'снегоход');

INSERT INTO s_typewater (id, name) VALUES
    (1, 'катер'),
    (2, 'яхта'),
    (3, 'гидроцикл'),
    (4, 'моторная лодка'),
    (5, 'лодочный мотор');

-- Ids are the codes of the car dialogs' fixed lists (position + 1).
INSERT INTO s_name_engine (id, name) VALUES
    (1, 'бензиновый'),
    (2, 'дизельный'),
    (3, 'газовый');

INSERT INTO s_name_helm (id, name) VALUES
    (1, 'правый'),
    (2, 'левый');

INSERT INTO s_name_trans (id, name) VALUES
    (1, 'автоматическая'),
    (2, 'механическая');

-- "Владивосток" is the town the dialogs offer first.
INSERT INTO s_town (id, name) VALUES
    (1,  'Владивосток'),
    (2,  'Находка'),
    (3,  'Уссурийск'),
    (4,  'Артем'),
    (5,  'Хабаровск'),
    (6,  'Благовещенск'),
    (7,  'Иркутск'),
    (8,  'Новосибирск'),
    (9,  'Москва'),
    (10, 'Санкт-Петербург');

INSERT INTO s_month (id, name) VALUES
    (1,  'январь'),
    (2,  'февраль'),
    (3,  'март'),
    (4,  'апрель'),
    (5,  'май'),
    (6,  'июнь'),
    (7,  'июль'),
    (8,  'август'),
    (9,  'сентябрь'),
    (10, 'октябрь'),
    (11, 'ноябрь'),
    (12, 'декабрь');

INSERT INTO s_typecurrency (id, name) VALUES
    (1, 'руб.'),
    (2, 'USD'),
    (3, 'EUR'),
    (4, 'у.е.');

-- Ids are the tags of the presence boxes.
INSERT INTO s_presence (id, name) VALUES
    (1, 'в наличии'),
    (2, 'под заказ'),
    (3, 'в пути');

INSERT INTO s_typetuning_category (id, name) VALUES
    (1, 'Внешний тюнинг'),
    (2, 'Салон'),
    (3, 'Двигатель'),
    (4, 'Подвеска'),
    (5, 'Оптика');

INSERT INTO s_typetuning (id, name, id_s_typetuning_category) VALUES
    (1,  'обвес',                 1),
    (2,  'спойлер',               1),
    (3,  'решетка радиатора',     1),
    (4,  'сиденья',               2),
    (5,  'руль',                  2),
    (6,  'чехлы',                 2),
    (7,  'турбина',               3),
    (8,  'выхлопная система',     3),
    (9,  'воздушный фильтр',      3),
    (10, 'амортизаторы',          4),
    (11, 'пружины',               4),
    (12, 'фары',                  5),
    (13, 'фонари',                5),
    (14, 'ксенон',                5);

-- Ids are the values of basetyre.id_s_typetyre.
INSERT INTO s_typetyre (id, name) VALUES
    (1, 'шины'),
    (2, 'диски'),
    (3, 'шины с дисками');

-- Category 1 also gives the rim diameters of the wheel dialogs.
INSERT INTO s_typetyre_category (id, name) VALUES
    (1, 'легковые'),
    (2, 'грузовые'),
    (3, 'мото');

INSERT INTO s_typetyre_size01 (id, name, id_s_typetyre_category) VALUES
    (1,  '155', 1),
    (2,  '165', 1),
    (3,  '175', 1),
    (4,  '185', 1),
    (5,  '195', 1),
    (6,  '205', 1),
    (7,  '215', 1),
    (8,  '225', 1),
    (9,  '235', 1),
    (10, '265', 1),
    (11, '185', 2),
    (12, '205', 2),
    (13, '215', 2),
    (14, '225', 2),
    (15, '110', 3),
    (16, '120', 3),
    (17, '130', 3),
    (18, '150', 3);

INSERT INTO s_typetyre_size02 (id, name, id_s_typetyre_category) VALUES
    (1,  '45', 1),
    (2,  '50', 1),
    (3,  '55', 1),
    (4,  '60', 1),
    (5,  '65', 1),
    (6,  '70', 1),
    (7,  '75', 1),
    (8,  '80', 1),
    (9,  '70', 2),
    (10, '75', 2),
    (11, '80', 2),
    (12, '85', 2),
    (13, '60', 3),
    (14, '70', 3),
    (15, '80', 3),
    (16, '90', 3);

INSERT INTO s_typetyre_size03 (id, name, id_s_typetyre_category) VALUES
    (1,  'R13',  1),
    (2,  'R14',  1),
    (3,  'R15',  1),
    (4,  'R16',  1),
    (5,  'R17',  1),
    (6,  'R18',  1),
    (7,  'R19',  1),
    (8,  'R20',  1),
    (9,  'R14C', 2),
    (10, 'R15C', 2),
    (11, 'R16C', 2),
    (12, 'R17.5', 2),
    (13, 'R12',  3),
    (14, 'R16',  3),
    (15, 'R17',  3),
    (16, 'R18',  3);

INSERT INTO s_typetyre_pcd (id, name) VALUES
    (1, '4x100'),
    (2, '4x114.3'),
    (3, '5x100'),
    (4, '5x114.3'),
    (5, '5x139.7'),
    (6, '6x139.7');

INSERT INTO s_typetyre_weather (id, name) VALUES
    (1, 'летняя'),
    (2, 'зимняя'),
    (3, 'всесезонная');

-- Row 1 stands for "not given" and is never offered.
INSERT INTO s_length (id, name) VALUES
    (1, 'не указано'),
    (2, 'м'),
    (3, 'фут');

INSERT INTO s_sound_type (id, name) VALUES
    (1, 'головное устройство'),
    (2, 'акустика'),
    (3, 'усилитель'),
    (4, 'сабвуфер');

INSERT INTO s_sound_class (id, name, id_s_sound_type) VALUES
    (1,  '1 DIN',          1),
    (2,  '2 DIN',          1),
    (3,  'компонентная',   2),
    (4,  'коаксиальная',   2),
    (5,  'одноканальный',  3),
    (6,  'двухканальный',  3),
    (7,  'четырехканальный', 3),
    (8,  'пассивный',      4),
    (9,  'активный',       4);

INSERT INTO s_sound_size (id, name, id_s_sound_type) VALUES
    (1,  '1 DIN',   1),
    (2,  '2 DIN',   1),
    (3,  '10 см',   2),
    (4,  '13 см',   2),
    (5,  '16 см',   2),
    (6,  '6x9"',    2),
    (7,  'стандартный', 3),
    (8,  'компактный',  3),
    (9,  '25 см',   4),
    (10, '30 см',   4);

INSERT INTO s_sound_options (id, name, id_s_sound_type) VALUES
    (1,  'CD',               1),
    (2,  'MP3',              1),
    (3,  'USB',              1),
    (4,  'Bluetooth',        1),
    (5,  'пульт ДУ',         1),
    (6,  'твитеры в комплекте', 2),
    (7,  'кроссоверы',       2),
    (8,  'мостовое включение', 3),
    (9,  'фильтр НЧ',        3),
    (10, 'в корпусе',        4),
    (11, 'фазоинвертор',     4);

INSERT INTO s_pos_FR (id, name) VALUES
    (1, 'не указано'),
    (2, 'перед'),
    (3, 'зад');

INSERT INTO s_pos_RL (id, name) VALUES
    (1, 'не указано'),
    (2, 'право'),
    (3, 'лево');

INSERT INTO s_pos_UL (id, name) VALUES
    (1, 'не указано'),
    (2, 'верх'),
    (3, 'низ');

INSERT INTO s_compl (id, name) VALUES
    (1, 'полная'),
    (2, 'неполная'),
    (3, 'одна деталь');

INSERT INTO s_typemotoparts_category (id, name) VALUES
    (1, 'Двигатель'),
    (2, 'Ходовая часть'),
    (3, 'Электрика'),
    (4, 'Пластик и кузовные детали');

INSERT INTO s_typemotoparts (id, name, id_s_typemotoparts_category) VALUES
    (1,  'поршневая группа',  1),
    (2,  'карбюратор',        1),
    (3,  'глушитель',         1),
    (4,  'вилка',             2),
    (5,  'амортизатор',       2),
    (6,  'колесо',            2),
    (7,  'генератор',         3),
    (8,  'стартер',           3),
    (9,  'фара',              3),
    (10, 'бак',               4),
    (11, 'обтекатель',        4),
    (12, 'крыло',             4);

-- The Russian name is also the name_ru of every sample row.
UPDATE s_typeauto SET name_ru = name;
UPDATE s_firms SET name_ru = name;
UPDATE s_marks SET name_ru = name;
UPDATE s_color SET name_ru = name;
UPDATE s_driving_gear SET name_ru = name;
UPDATE s_typepower SET name_ru = name;
UPDATE s_typemoto SET name_ru = name;
UPDATE s_typewater SET name_ru = name;
UPDATE s_name_engine SET name_ru = name;
UPDATE s_name_helm SET name_ru = name;
UPDATE s_name_trans SET name_ru = name;
UPDATE s_town SET name_ru = name;
UPDATE s_month SET name_ru = name;
UPDATE s_typecurrency SET name_ru = name;
UPDATE s_presence SET name_ru = name;
UPDATE s_typetuning_category SET name_ru = name;
UPDATE s_typetuning SET name_ru = name;
UPDATE s_typetyre SET name_ru = name;
UPDATE s_typetyre_category SET name_ru = name;
UPDATE s_typetyre_weather SET name_ru = name;
UPDATE s_length SET name_ru = name;
UPDATE s_sound_type SET name_ru = name;
UPDATE s_sound_class SET name_ru = name;
UPDATE s_sound_size SET name_ru = name;
UPDATE s_sound_options SET name_ru = name;
UPDATE s_pos_FR SET name_ru = name;
UPDATE s_pos_RL SET name_ru = name;
UPDATE s_pos_UL SET name_ru = name;
UPDATE s_compl SET name_ru = name;
UPDATE s_typemotoparts_category SET name_ru = name;
UPDATE s_typemotoparts SET name_ru = name;

-- Messages of the site, as the program keeps them: the second is rich text,
-- the fourth carries a site number that is no plain number.
INSERT INTO news (n_id, n_datein, n_title, n_type, n_source, n_source_type, note, note_type, n_flag) VALUES
    ('1', '46000', '&#1044;&#1086;&#1073;&#1088;&#1086;&#32;&#1087;&#1086;&#1078;&#1072;&#1083;&#1086;&#1074;&#1072;&#1090;&#1100;', 'information', '&#1057;&#1072;&#1081;&#1090;&#32;&#86;&#88;', 'https://example.com/news/1', 'Здравствуйте!
Спасибо, что пользуетесь программой. Здесь появляются сообщения сайта.', 'plain', 'read'),
    ('2', '46010', 'Обновлены справочники марок и моделей', 'warning', 'Сайт VX', '', '{\rtf1\ansi\ansicpg1251\deff0{\fonttbl{\f0\fswiss Tahoma;}}{\colortbl ;\red192\green0\blue0;}\viewkind4\uc1\pard\f0\fs16 \''c2 \''f1\''ef\''f0\''e0\''e2\''ee\''f7\''ed\''e8\''ea\''e8 \''e4\''ee\''e1\''e0\''e2\''eb\''e5\''ed\''fb {\b \''ed\''ee\''e2\''fb\''e5 \''ec\''e0\''f0\''ea\''e8} \''e8 {\i \''ec\''ee\''e4\''e5\''eb\''e8}.\par \cf1 \''ce\''e1\''ed\''ee\''e2\''e8\''f2\''e5 \''f1\''ef\''f0\''e0\''e2\''ee\''f7\''ed\''e8\''ea\''e8: \''ab\''d1\''e5\''f0\''e2\''e8\''f1\''bb / \''ab\''ce\''e1\''ed\''ee\''e2\''e8\''f2\''fc \''f1\''ef\''f0\''e0\''e2\''ee\''f7\''ed\''e8\''ea\''e8\''bb.\cf0\par }', 'rtf', ''),
    ('3', '46020', 'Плановые работы на сайте', 'error', 'Служба поддержки', 'http://example.com/support', 'В субботу с 02:00 до 04:00 сайт недоступен, объявления отправятся позже.', 'plain', 'not read'),
    ('site-4', '46030', 'Вопрос о контактных данных', 'question', 'Сайт VX', '', 'Проверьте контактные данные в меню «Файл» / «Контактные данные».', 'plain', ''),
    ('5', '46040', 'Новая версия программы', 'application', 'Сайт VX', '', 'Вышла новая версия программы.', 'plain', 'read');
