// An engine file that includes a widget header: the layering check must refuse it.
#include <QWidget>
