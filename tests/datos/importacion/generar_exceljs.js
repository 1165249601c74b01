// Escribe exceljs_en_linea.xlsx con el escritor en flujo de ExcelJS sin
// textos compartidos: textos en línea (también con formato por tramos),
// resultados de fórmula, errores, lógicos, fechas con formato propio, una
// fila que falta y celdas que faltan. Uso:
//   npm install exceljs@4.4.0 && node generar_exceljs.js exceljs_en_linea.xlsx
const ExcelJS = require('exceljs');

async function main(destino) {
  const libro = new ExcelJS.stream.xlsx.WorkbookWriter({filename: destino, useSharedStrings: false, useStyles: true});
  libro.created = libro.modified = new Date(Date.UTC(2024, 0, 1));
  libro.addWorksheet('Portada').addRow(['Direcciones de prueba']).commit();
  const hoja = libro.addWorksheet('Direcciones');
  hoja.addRow(['CODIGO', 'CALLE', 'NUM', 'IMPORTE', 'ALTA', 'MOMENTO', 'ACTIVO', 'NOTAS', 'RESULTADO']).commit();
  const fila = (numero, valores, formatos = {}) => {
    const r = hoja.getRow(numero);
    valores.forEach((v, i) => {
      if (v === undefined) return;
      const c = r.getCell(i + 1);
      c.value = v;
      if (formatos[i]) c.numFmt = formatos[i];
    });
    r.commit();
  };
  const formatos = {3: '#,##0.00 "d"', 4: 'dd/mm/yyyy', 5: 'yyyy-mm-dd hh:mm:ss'};
  fila(2, ['007', 'Calle Mayor Ñandú', 12, 123.45, new Date(Date.UTC(2024, 0, 31)),
           new Date(Date.UTC(2024, 0, 31, 13, 45, 10)), true, '  con blancos  ',
           {formula: 'B2&"!"', result: 'Calle Mayor Ñandú!'}], formatos);
  fila(3, ['0012', {richText: [{text: 'Plaza de ', font: {bold: true}}, {text: 'España, "la grande"'}]}, -3, -0.5,
           new Date(Date.UTC(2000, 1, 29)), new Date(Date.UTC(2000, 1, 29, 0, 0, 1)), false, 'línea 1\nlínea 2',
           {error: '#N/A'}], formatos);
  // La fila 4 no existe y en la 5 faltan celdas.
  fila(5, ['A-1', '[Ronda] <Norte> & \'Sur\'', undefined, 7, undefined, undefined, true,
           'Observación larga ñ € '.repeat(14)], formatos);
  hoja.commit();
  await libro.commit();
}

main(process.argv[2]).catch((e) => { console.error(e); process.exit(1); });
